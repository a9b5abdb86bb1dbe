-- The developer's overview map of the demo's scenes. The window reads the scenes' rectangles
-- from windows/debug_map/scenes_dot.map; left presses pass on to the windows beneath it.
-- Opened over everything in the modal window "debug_map":
-- OpenDialog("debug_map", "windows/debug_map/debug_map.lua").

ReadFile("windows/dialogs/dialogs.lua")

win_debug_map{ name = "debug_map_window", x = 252, y = 164, w = 520, h = 440,
    Bitmap{ name = "debug_map_bg", x = 0, y = 0, w = 520, h = 440,
            image = "windows/options/options_bg.png" },
    Text{ name = "debug_map_title", x = 0, y = 12, w = 520, h = 36, label = "debug_map_title",
          font = kDialogTitleFont, flags = kHAlignCenter + kVAlignCenter },
    DialogButton("debug_map_close", 185, 385, "debug_map_close_label",
        { command = function() PopModal("debug_map") end }),
}()
