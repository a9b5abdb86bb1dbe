-- A notice for the player: a title, a body and one or two buttons, over everything in the
-- modal window gNotice.modal. The opener (the program) describes it in gNotice: the title and
-- the body as shown, and per button its label and the global function it runs before the
-- notice closes (none: the button only closes it).

ReadFile("windows/dialogs/dialogs.lua")

local notice = gNotice or {}
local buttons = notice.buttons or { { label = "req_ok_label" } }

local function NoticeButton(n, x, button)
    return DialogButton("button" .. n, x, 240, button.label, { command = function()
        local run = button.command and _G[button.command]
        if run then
            run()
        end
        PopModal(notice.modal)
    end })
end

local window = { name = "notice_window", x = 237, y = 224, w = 550, h = 310,
    Bitmap{ name = "req_bg", x = 0, y = 0, w = 550, h = 310,
            image = "windows/requester/req_bg.png" },
    Text{ name = "requester_title", x = 0, y = 12, w = 550, h = 36, label = notice.title or "",
          font = kDialogTitleFont, flags = kHAlignCenter + kVAlignCenter },
    Text{ name = "notice_body", x = 30, y = 56, w = 490, h = 170, label = notice.body or "",
          font = kDialogFont, flags = kHAlignCenter + kVAlignCenter },
}
if #buttons == 1 then
    window[#window + 1] = NoticeButton(1, 200, buttons[1])
else
    window[#window + 1] = NoticeButton(1, 95, buttons[1])
    window[#window + 1] = NoticeButton(2, 305, buttons[2])
end
win_requester(window)()
