-- The first script of a run on a display of at least 1024 x 768: opens the game screen. The
-- demo has no menus: play starts in the hall at once.

ReadFile("windows/game/game.lua")
