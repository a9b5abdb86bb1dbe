-- The first script of a run on a display of at least 1024 x 768: opens the game screen. The
-- demo has no menus: play starts in the hall at once.

-- The inventory bar's settings, read when the game screen sets its board up.
script_execute("misc/inventory/inventory.lua")

ReadFile("windows/game/game.lua")
