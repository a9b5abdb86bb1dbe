-- The players' window: the profiles in a combo box (an opener naming the current player over a
-- list of five rows with arrows), and the buttons that create (a name requester), rename,
-- delete and choose a player. The rows are radio buttons: the one lit is the current player.
-- Choosing (OK) loads the player's options, refreshes the menu's welcome line and closes the
-- window. Back makes the player current as the window opened current again (a row picked in
-- the list makes its player current at once), refreshes the welcome line and closes the window.
-- Opened by the menu in the modal window "users".

ReadFile("windows/dialogs/dialogs.lua")

local kRowLooks = { "windows/users/row_off.png", "windows/users/row_on.png",
                    "windows/users/row_off_over.png", "windows/users/row_on_over.png" }

-- The opener shows the rows' "off" look; pressed, their "on" look.
local kOpenerLooks = { kRowLooks[1], kRowLooks[2], kRowLooks[3] }

local function Row(n)
    return Button{ name = "listbox_button" .. n, x = 0, y = n * 40, w = 300, h = 34, type = 2,
        graphics = kRowLooks,
        Text{ name = "label", x = 0, y = 0, w = 300, h = 34, font = kDialogFont,
              flags = kHAlignCenter + kVAlignCenter },
    }
end

-- A command that settles who plays, then closes the window: the menu greets that player.
local function Leaving(settle)
    return function()
        settle()
        if set_welcome_name then
            set_welcome_name()
        end
        PopModal("users")
    end
end

win_users{ name = "users_window", x = 272, y = 164, w = 480, h = 440,
    Bitmap{ name = "users_bg", x = 0, y = 0, w = 480, h = 440, image = "windows/users/users_bg.png" },
    Text{ name = "requester_title", x = 0, y = 12, w = 480, h = 36, label = "users_title",
          font = kDialogTitleFont, flags = kHAlignCenter + kVAlignCenter },
    -- The players in a combo box: the opener names the current player; pressed, it opens the
    -- list below it, whose rows make their player current and close it again.
    win_combobox{ name = "listbox_heart", x = 40, y = 60, w = 400, h = 240,
        Button{ name = "combobox_button", x = 0, y = 0, w = 300, h = 34, graphics = kOpenerLooks,
            Text{ name = "label", x = 0, y = 0, w = 300, h = 34, font = kDialogFont,
                  flags = kHAlignCenter + kVAlignCenter },
            Bitmap{ name = "combobox_arrow", x = 266, y = 1, w = 32, h = 32,
                    image = "windows/dialogs/arrow_down.png" },
        },
        Window{ name = "listbox", x = 0, y = 40, w = 400, h = 200,
            BeginGroup(), Row(0), Row(1), Row(2), Row(3), Row(4),
            Button{ name = "listbox_up", x = 340, y = 0, w = 32, h = 32,
                    graphics = { "windows/dialogs/arrow_up.png" }, command = function() lb_up() end },
            Button{ name = "listbox_down", x = 340, y = 164, w = 32, h = 32,
                    graphics = { "windows/dialogs/arrow_down.png" },
                    command = function() lb_down() end },
        },
    },
    DialogButton("users_new", 20, 300, "users_new_label", { command = function()
        gNameRequest = { modal = "name_req", title = "name_req_title", name = "",
                         confirm = new_user }
        OpenDialog("name_req", "windows/requester/name_req.lua")
    end }),
    DialogButton("users_edit", 170, 300, "users_edit_label", { command = function()
        gNameRequest = { modal = "name_req", title = "rename_req_title",
                         name = get_selected_name(), confirm = edit_user }
        OpenDialog("name_req", "windows/requester/name_req.lua")
    end }),
    DialogButton("users_delete", 320, 300, "users_delete_label",
        { command = function() delete_user() end }),
    DialogButton("listbox_ok", 80, 370, "users_ok_label",
        { command = Leaving(function() lb_ok() end) }),
    DialogButton("users_back", 250, 370, "users_back_label",
        { command = Leaving(function() users_back() end) }),
}()
