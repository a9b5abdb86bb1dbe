-- The help screen: three pages on how to play, one shown at a time, turned by Previous and
-- Next (they stop at the first and the last page); Close pops it. Opened over everything in
-- the modal window "help": OpenDialog("help", "windows/instructions/instructions.lua").

ReadFile("windows/dialogs/dialogs.lua")

local function Page(n)
    return Window{ name = "page_" .. n, x = 0, y = 0, w = 520, h = 360,
        Text{ name = "help_title_" .. n, x = 0, y = 16, w = 520, h = 40,
              label = "help_title_" .. n, font = kDialogTitleFont,
              flags = kHAlignCenter + kVAlignCenter },
        Text{ name = "help_text_" .. n, x = 40, y = 80, w = 440, h = 240,
              label = "help_text_" .. n, font = kDialogFont, flags = kHAlignCenter },
    }
end

win_instructions{ name = "help_window", x = 252, y = 164, w = 520, h = 440, num_pages = 3,
    Bitmap{ name = "help_bg", x = 0, y = 0, w = 520, h = 440,
            image = "windows/options/options_bg.png" },
    Page(0),
    Page(1),
    Page(2),
    DialogButton("help_previous", 25, 385, "help_previous_label",
        { command = function() previous_page() end }),
    DialogButton("help_close", 185, 385, "help_close_label",
        { command = function() PopModal("help") end }),
    DialogButton("help_next", 345, 385, "help_next_label",
        { command = function() next_page() end }),
}()
