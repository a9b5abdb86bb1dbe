-- The end of the game: the credits roll over the whole screen, and over it, in a modal
-- window of its own ("summary"), the summary of the playthrough. The summary keeps the roll
-- hidden until its Continue button closes it; the roll then runs until the player goes back
-- to the menu.

ReadFile("windows/dialogs/dialogs.lua")

win_credits{ name = "credits", x = 0, y = 0, w = 1024, h = 768,
    -- The roll's black ground: nothing of the menu below shows through.
    Bitmap{ name = "credits_bg", x = 0, y = 0, w = 1024, h = 768, image = "misc/bar/darkener.png" },
    file = "windows/credits/credits.txt", time = 60000,
    font = "fonts/default.mvec", fontsize = 28,
    fontcolor = { 1, 1, 1, 1 }, headercolor = { 1, 0.8, 0.3, 1 },
    Text{ name = "credits_version", x = 824, y = 728, w = 190, h = 30,
          font = { "fonts/default.mvec", 16, { 0.7, 0.7, 0.7 } },
          flags = kHAlignRight + kVAlignCenter },
    -- Back to the menu: the roll's screen closes, and the game screen under it too. The
    -- button is the animated window button: its frames brighten while the pointer is over it.
    button_animated{ name = "credits_back", x = 20, y = 652, w = 96, h = 96,
        animfile = "windows/ui/anim_button/frame", animext = "png", close = true,
        command = function() if on_back_to_menu then on_back_to_menu() end end,
        Text{ name = "label", x = 0, y = 0, w = 96, h = 96, label = "credits_back_label",
              font = kDialogFont, flags = kHAlignCenter + kVAlignCenter },
    },
}()

OpenDialog("summary", "windows/summary/summary.lua")
