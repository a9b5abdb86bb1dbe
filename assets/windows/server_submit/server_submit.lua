-- The submission dialog: the player's local score (or, in medals mode, the medals alone) goes
-- to the online high-score service under a name, or under an account with its password, which
-- the game may remember. The window (win_server_submit) shows the submit button while a name or
-- an account is entered, sends, and closes this dialog with the outcome in gReturnValue; a
-- failure shows the service's reason. Opened with DoModal by the high-score window, which sets
-- gSubmitMedalsMode first.

ReadFile("windows/dialogs/dialogs.lua")

local kFieldFont = { "fonts/default.mvec", 22, { 0.1, 0.1, 0.2 } }

-- A titled text field across the dialog.
local function Field(name, y, label, more)
    local t = { name = name, x = 200, y = 0, w = 280, h = 36, length = 20, font = kFieldFont,
                flags = kVAlignCenter, utf8 = false }
    for key, value in pairs(more or {}) do
        t[key] = value
    end
    return Window{ name = name .. "_row", x = 0, y = y, w = 500, h = 36,
        Text{ name = name .. "_title", x = 20, y = 0, w = 170, h = 36, label = label,
              font = kDialogFont, flags = kVAlignCenter },
        Bitmap{ name = name .. "_field", x = 190, y = 0, w = 300, h = 36,
                image = "windows/requester/field.png" },
        TextEdit(t),
    }
end

win_server_submit{ name = "server_submit_window", x = 262, y = 214, w = 500, h = 340,
    Bitmap{ name = "submit_bg", x = 0, y = 0, w = 500, h = 340,
            image = "windows/server_submit/submit_bg.png" },
    Text{ name = "requester_title", x = 0, y = 12, w = 500, h = 36, label = "submit_title",
          font = kDialogTitleFont, flags = kHAlignCenter + kVAlignCenter },
    Window{ name = "submitform", x = 0, y = 0, w = 500, h = 340,
        Field("nameedit", 60, "submit_name_label"),
        Field("accountedit", 110, "submit_account_label"),
        Field("passedit", 160, "submit_password_label", { password = true }),
        -- A box to tick (the options' switch), its label beside it.
        Button{ name = "remember", x = 200, y = 205, w = 40, h = 40, type = kToggle,
                graphics = { "windows/options/switch_off.png", "windows/options/switch_on.png",
                             "windows/options/switch_off.png", "windows/options/switch_on.png" } },
        Text{ name = "remember_text", x = 250, y = 205, w = 240, h = 40,
              label = "submit_remember_label", font = kDialogFont, flags = kVAlignCenter },
        DialogButton("submittoserver", 60, 270, "submit_send_label", { command = function()
            SubmitToServer(GetLabel("nameedit"), GetLabel("accountedit"), GetLabel("passedit"),
                           GetButtonToggleState("remember"), gMedalsMode)
        end }),
        DialogButton("submitcancel", 290, 270, "req_cancel_label",
            { command = function() CloseWindow() end }),
    },
    Text{ name = "submitconnect", x = 20, y = 120, w = 460, h = 60,
          label = "submit_connect_label", font = kDialogFont, flags = kHAlignCenter },
    Text{ name = "submiterror", x = 20, y = 100, w = 460, h = 120, font = kDialogFont,
          flags = kHAlignCenter },
    DialogButton("submiterrorok", 175, 270, "req_ok_label",
        { command = function() CloseWindow() end }),
}()

-- The form while the player fills it in; the connecting note (or the error) once sent.
function SwitchModes(sending)
    SetWindowVisible("submitform", not sending)
    SetWindowVisible("submitconnect", sending)
end

SwitchModes(false)
SetWindowVisible("submiterror", false)
SetWindowVisible("submiterrorok", false)

-- The name last used, the remembered account (never its password) and what may be sent.
GetLuaServerSubmitSetupVars(rawget(_G, "gSubmitMedalsMode") or false)
SetLabel("nameedit", gNameEdit)
SetLabel("accountedit", gAccountEdit)
SetButtonToggleState("remember", gRemember)
SetWindowVisible("submittoserver", gNameEdit ~= "" or gAccountEdit ~= "")
SetFocus("nameedit")
