-- A notice for the player: a title, a body and one or two buttons, over everything in the
-- modal window gNotice.modal. The opener (the program) describes it in gNotice: the title and
-- the body as shown, and per button its label and the global function it runs before the
-- notice closes (none: the button only closes it).

ReadFile("windows/dialogs/dialogs.lua")

local notice = gNotice or {}
local buttons = notice.buttons or { { label = "req_ok_label" } }

-- The box is centred on the 1024 x 768 screen and its picture has the box's size, so the texts
-- and the buttons all lie on it.
local kWidth, kHeight = 600, 360
local kButtonY = kHeight - 60

local function NoticeButton(n, x, button)
    return DialogButton("button" .. n, x, kButtonY, button.label, { command = function()
        local run = button.command and _G[button.command]
        if run then
            run()
        end
        PopModal(notice.modal)
    end })
end

local window = { name = "notice_window", x = (1024 - kWidth) / 2, y = (768 - kHeight) / 2,
    w = kWidth, h = kHeight,
    Bitmap{ name = "req_bg", x = 0, y = 0, w = kWidth, h = kHeight,
            image = "windows/requester/notice_bg.png" },
    Text{ name = "requester_title", x = 20, y = 14, w = kWidth - 40, h = 40,
          label = notice.title or "", font = kDialogTitleFont,
          flags = kHAlignCenter + kVAlignCenter },
    Text{ name = "notice_body", x = 30, y = 64, w = kWidth - 60, h = kButtonY - 76,
          label = notice.body or "", font = kDialogFont, flags = kHAlignCenter + kVAlignCenter },
}
-- Buttons are 150 wide; two stand 40 apart.
if #buttons == 1 then
    window[#window + 1] = NoticeButton(1, (kWidth - 150) / 2, buttons[1])
else
    window[#window + 1] = NoticeButton(1, kWidth / 2 - 170, buttons[1])
    window[#window + 1] = NoticeButton(2, kWidth / 2 + 20, buttons[2])
end
win_requester(window)()
