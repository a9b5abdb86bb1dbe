-- The name requester of the players' window and of Play's first start: the player types a
-- name; OK or Enter ("button1") hands it on, Cancel closes. The opener describes the request
-- in gNameRequest: the modal window's name, the title's label, the name the field starts
-- with, the function that takes the name (new_user for a new player, edit_user for a rename,
-- create_first_user for Play's) and, if it likes, what to do once the requester closed
-- (`done`). A function that refuses the name answers why; the requester then stays open and
-- shows the reason under the field, as it does for a letter the field cannot take.

ReadFile("windows/dialogs/dialogs.lua")

local request = gNameRequest or {}

win_req_edit{ name = "name_req_window", x = 292, y = 274, w = 440, h = 220,
    Bitmap{ name = "req_bg", x = 0, y = 0, w = 440, h = 220, image = "windows/requester/req_bg.png" },
    Text{ name = "requester_title", x = 0, y = 12, w = 440, h = 36, label = request.title or "",
          font = kDialogTitleFont, flags = kHAlignCenter + kVAlignCenter },
    Bitmap{ name = "name_field", x = 70, y = 70, w = 300, h = 36,
            image = "windows/requester/field.png" },
    TextEdit{ name = "name_edit", x = 80, y = 70, w = 280, h = 36, length = 20,
              label = request.name or "",
              font = { "fonts/default.mvec", 22, { 0.1, 0.1, 0.2 } }, flags = kVAlignCenter },
    Text{ name = "requester_reason", x = 20, y = 112, w = 400, h = 30, label = "",
          font = { "fonts/default.mvec", 18, { 1, 0.55, 0.45 } },
          flags = kHAlignCenter + kVAlignCenter },
    DialogButton("button1", 50, 160, "req_ok_label", { command = function()
        local refused = request.confirm and request.confirm(GetLabel("name_edit"))
        if refused ~= nil and refused ~= "" then
            SetLabel("requester_reason", refused)
            return
        end
        PopModal(request.modal)
        if request.done then
            request.done()
        end
    end }),
    DialogButton("button2", 240, 160, "req_cancel_label", { close = true }),
}()

SetFocus("name_edit")
