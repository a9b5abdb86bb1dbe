-- The first script of a run on a display of at least 1024 x 768: opens the first window.
-- The game's menus are not there yet; this window shows its name and what runs.

local white = { 1, 1, 1 }
local grey = { 0.7, 0.75, 0.8 }

win_fx{ name = "begin_window", x = 0, y = 0, w = 1024, h = 768,
    Text{ name = "title", x = 0, y = 280, w = 1024, h = 80, label = "#Quennary",
          font = { "fonts/default.mvec", 64, white }, flags = kHAlignCenter + kVAlignCenter },
    Text{ name = "line", x = 0, y = 380, w = 1024, h = 40,
          label = "#The game starts here: its menus and scenes come next.",
          font = { "fonts/default.mvec", 24, grey }, flags = kHAlignCenter + kVAlignCenter },
}()

-- Keys go to the window with the focus: the game window hears them (the debug console
-- shortcut of developer runs among them).
SetFocus("begin_window")
