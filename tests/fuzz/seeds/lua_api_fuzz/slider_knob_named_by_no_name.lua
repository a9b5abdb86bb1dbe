-- A dialog with a slider whose description calls DestroyWindow() with no name: the slider's
-- knob, the one unnamed window there, is its own part and no script's to destroy. The frames
-- after move the mouse over the slider, press on it and drag it.
Window{ name = "dlg", w = 300, h = 100,
    Slider{ name = "sld", w = 200, h = 20 },
    function()
        DestroyWindow()
        DestroyWindow("")
        SetPosition("", 50, 0)
    end,
}()
--step
DestroyWindow()
--step
--step
--step
--step
