-- The pause screen: the game window opens it when the program loses the focus, and the game
-- screen's pause button opens it too. While it is open the board stands still. Resume closes
-- it and play goes on; Options opens the options over it; Main menu saves the game and goes
-- back to the menu (Play resumes it there); "Save and quit" saves and ends the program. The
-- modal window holding it is named "pause" (one at a time; the close request pops it first).

ReadFile("windows/dialogs/dialogs.lua")

SetWindowName("pause")

win_pause{ name = "pause_window", x = 0, y = 0, w = 1024, h = 768,
    Bitmap{ name = "pause_panel", x = 312, y = 214, w = 400, h = 340,
            image = "windows/pause/pause_panel.png" },
    Text{ name = "requester_title", x = 312, y = 230, w = 400, h = 40, label = "pause_title",
          font = kDialogTitleFont, flags = kHAlignCenter + kVAlignCenter },
    DialogButton("pause_resume", 437, 290, "pause_resume_label", { close = true }),
    DialogButton("pause_options", 437, 350, "pause_options_label", { command = function()
        OpenDialog("options", "windows/options/options.lua")
    end }),
    DialogButton("pause_menu", 437, 410, "pause_menu_label",
        { close = true, command = function() on_back_to_menu() end }),
    DialogButton("pause_quit", 437, 470, "pause_quit_label",
        { close = true, command = function() on_close_game() end }),
}()

SetFocus("pause_window")
