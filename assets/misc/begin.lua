-- The first script of a run on a display of at least 1024 x 768: opens the main menu, whose
-- Play opens the game screen.

-- The inventory bar's settings, read when the game screen sets its board up.
script_execute("misc/inventory/inventory.lua")
-- The hint and skip buttons' settings, read there too.
script_execute("misc/powerhelp/powerhelp_conf.lua")
script_execute("misc/skip/skip_conf.lua")
-- The diary button's settings, read there too.
script_execute("windows/ipad/diary_button.lua")
-- The pointer tooltip's settings, read there too.
script_execute("misc/tooltips/tooltip_settings.lua")

ReadFile("windows/menu/menu.lua")

-- Button commands run in the script's message loop, so the rest of the run is that loop: the
-- function returned here becomes the script's coroutine.
return function()
    while true do
        WaitForMessage()
    end
end
