-- The board's tutorial hint: the requester's title, body and OK, while the screen darkens
-- around the point the hint is about (the board stores it with the request) and a sparkle
-- plays there. The game stands still while it is open.

ReadFile("windows/dialogs/dialogs.lua")

local dialog = gDialogTable or {}
-- What the script that asked for the requester runs as the player answers it (the table holds
-- it only while the requester is made).
local answered = dialog.answered

win_req_tutorial{ name = "game_req_tutorial_window", x = 0, y = 0, w = 1024, h = 768,
    Bitmap{ name = "req_bg", x = 292, y = 520, w = 440, h = 220,
            image = "windows/requester/req_bg.png" },
    Text{ name = "requester_title", x = 292, y = 532, w = 440, h = 36, label = dialog.title or "",
          font = kDialogTitleFont, flags = kHAlignCenter + kVAlignCenter },
    Text{ name = "requester_body", x = 322, y = 576, w = 380, h = 90, label = dialog.body or "",
          font = kDialogFont, flags = kHAlignCenter + kVAlignCenter },
    DialogButton("button1", 437, 680, "req_ok_label", { close = true, command = answered }),
}()
