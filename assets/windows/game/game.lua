-- The game screen: the window that plays the game. Its board finds the gaming area (where the
-- scenes are shown and clicked), the inventory bar and the pause button by these names. The
-- pause button (top right, left of the hint button) opens the pause screen; the board keeps it
-- disabled while a game loads or saves and while play stands still.

ReadFile("windows/dialogs/dialogs.lua")

local kPauseLooks = { "windows/game/pause.png", "windows/game/pause_down.png",
                      "windows/game/pause_over.png" }

win_game{ name = "game_window", x = 0, y = 0, w = 1024, h = 768,
    Window{ name = "gaming_area", x = 0, y = 0, w = 1024, h = 668 },
    Window{ name = "inventory", x = 0, y = 668, w = 1024, h = 100 },
    GameButton{ name = "game_pause", x = 900, y = 10, w = 40, h = 40, graphics = kPauseLooks,
        command = function() OpenDialog("pause", "windows/pause/pause.lua") end },
}()

-- Keys go to the window with the focus: the game window hears them (the debug console
-- shortcut of developer runs among them).
SetFocus("game_window")
