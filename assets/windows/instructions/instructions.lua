-- The help screen: three pages on how to play, one shown at a time, turned by Previous and
-- Next (they stop at the first and the last page); Close pops it. The first page plays a short
-- film (two seconds, over and over) in a plain video window above its text. Next is a sliding
-- game button: its spark slides from one end to the other at each turn. Opened over everything
-- in the modal window "help" (the main menu's Help):
-- OpenDialog("help", "windows/instructions/instructions.lua").

ReadFile("windows/dialogs/dialogs.lua")

-- A page: its title, its text from text_y down to the buttons, and more children.
local function Page(n, text_y, more)
    local page = { name = "page_" .. n, x = 0, y = 0, w = 520, h = 370,
        Text{ name = "help_title_" .. n, x = 0, y = 16, w = 520, h = 40,
              label = "help_title_" .. n, font = kDialogTitleFont,
              flags = kHAlignCenter + kVAlignCenter },
        Text{ name = "help_text_" .. n, x = 40, y = text_y, w = 440, h = 370 - text_y,
              label = "help_text_" .. n, font = kDialogFont, flags = kHAlignCenter },
    }
    for _, child in ipairs(more or {}) do
        page[#page + 1] = child
    end
    return Window(page)
end

win_instructions{ name = "help_window", x = 252, y = 164, w = 520, h = 440, num_pages = 3,
    Bitmap{ name = "help_bg", x = 0, y = 0, w = 520, h = 440,
            image = "windows/options/options_bg.png" },
    Page(0, 244, { win_video{ name = "help_video", x = 100, y = 58, w = 320, h = 180,
                              moviename = "videos/cutscene.ogv", loop = true } }),
    Page(1, 80),
    Page(2, 80),
    DialogButton("help_previous", 25, 385, "help_previous_label",
        { command = function() previous_page() end }),
    DialogButton("help_close", 185, 385, "help_close_label",
        { command = function() PopModal("help") end }),
    GameButtonSlide{ name = "help_next", x = 345, y = 385, w = 150, h = 40,
        graphics = kDialogButtonLooks, slide_img = "misc/highlight/sparkle0000.png",
        on_position = { 12, 20 }, off_position = { 138, 20 }, slide_time = 0.4,
        command = function() next_page() end,
        Text{ name = "label", x = 0, y = 0, w = 150, h = 40, label = "help_next_label",
              font = kDialogFont, flags = kHAlignCenter + kVAlignCenter },
    },
}()
