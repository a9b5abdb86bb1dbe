-- The pause screen: the game window opens it when the program loses the focus. While it is
-- open the board stands still; Resume closes it and play goes on, "Save and quit" closes it
-- and leaves through the game window's close path. The modal window holding it is named
-- "pause" (the game window opens one at a time; the close request pops it first).

ReadFile("windows/dialogs/dialogs.lua")

SetWindowName("pause")

win_pause{ name = "pause_window", x = 0, y = 0, w = 1024, h = 768,
    Bitmap{ name = "pause_panel", x = 312, y = 234, w = 400, h = 300,
            image = "windows/pause/pause_panel.png" },
    Text{ name = "requester_title", x = 312, y = 260, w = 400, h = 40, label = "pause_title",
          font = kDialogTitleFont, flags = kHAlignCenter + kVAlignCenter },
    DialogButton("pause_resume", 437, 330, "pause_resume_label", { close = true }),
    DialogButton("pause_quit", 437, 400, "pause_quit_label",
        { close = true, command = function() on_close_game() end }),
}()

SetFocus("pause_window")
