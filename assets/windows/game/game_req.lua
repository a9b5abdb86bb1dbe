-- The board's requester: a title and a body (gDialogTable.title and .body, set by the board
-- before it runs this file in a modal window of its own) and OK. The game stands still while
-- it is open.

ReadFile("windows/dialogs/dialogs.lua")

local dialog = gDialogTable or {}
-- What the script that asked for the requester runs as the player answers it (the table holds
-- it only while the requester is made).
local answered = dialog.answered

-- The pause window around it holds the game while the requester is open.
win_pause{ name = "game_req_pause", x = 0, y = 0, w = 1024, h = 768,
    win_requester{ name = "game_req_window", x = 292, y = 274, w = 440, h = 220,
        Bitmap{ name = "req_bg", x = 0, y = 0, w = 440, h = 220,
                image = "windows/requester/req_bg.png" },
        Text{ name = "requester_title", x = 0, y = 12, w = 440, h = 36,
              label = dialog.title or "", font = kDialogTitleFont,
              flags = kHAlignCenter + kVAlignCenter },
        Text{ name = "requester_body", x = 30, y = 56, w = 380, h = 90, label = dialog.body or "",
              font = kDialogFont, flags = kHAlignCenter + kVAlignCenter },
        DialogButton("button1", 145, 160, "req_ok_label", { close = true, command = answered }),
    },
}()
