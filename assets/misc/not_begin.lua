-- The first script of a run on a display smaller than 1024 x 768: says so and waits to be
-- closed.

win_fx{ name = "begin_window", x = 0, y = 0, w = 1024, h = 768,
    Text{ name = "line", x = 0, y = 360, w = 1024, h = 40,
          label = "#Quennary needs a display of at least 1024 x 768.",
          font = { "fonts/default.mvec", 24, { 1, 1, 1 } }, flags = kHAlignCenter + kVAlignCenter },
}()

-- Keys go to the window with the focus: the game window hears them (the debug console
-- shortcut of developer runs among them).
SetFocus("begin_window")
