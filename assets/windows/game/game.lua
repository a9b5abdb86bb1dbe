-- The game screen: the window that plays the game. Its board finds the gaming area (where the
-- scenes are shown and clicked), the inventory bar and the pause button by these names.

-- A program built without the game's window classes shows a plain window in its place.
local game_screen = win_game or Window

game_screen{ name = "game_window", x = 0, y = 0, w = 1024, h = 768,
    Window{ name = "gaming_area", x = 0, y = 0, w = 1024, h = 668 },
    Window{ name = "inventory", x = 0, y = 668, w = 1024, h = 100 },
    Window{ name = "game_pause", x = 964, y = 8, w = 52, h = 52 },
}()

-- Keys go to the window with the focus: the game window hears them (the debug console
-- shortcut of developer runs among them).
SetFocus("game_window")
