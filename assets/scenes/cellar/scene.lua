-- The cellar, the one scene of level "cellar". The ladder jumps back up to the house (its first
-- scene, the hall); the passage leads on to the level "puzzles" (the items demo). The barrel
-- refuses items with the game's generic texts.
level = {
    {
        kind = "sprite", name = "cellar_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/cellar/cellar_bg.png", x_rational = 512, y_rational = 384 } },
    },
    {
        kind = "sprite", name = "cellar_ladder", active = true, pointer_id = 5,
        tooltip_str_id = "cellar_ladder_tip",
        sprites = { { filename = "scenes/cellar/ladder.png", x_rational = 512, y_rational = 300 } },
        on_click_fnc = function() jump("house") end,
    },
    {
        kind = "sprite", name = "cellar_passage", active = true, pointer_id = 5,
        tooltip_str_id = "cellar_passage_tip",
        sprites = { { filename = "scenes/items_demo/way_on.png", x_rational = 200, y_rational = 420 } },
        on_click_fnc = function() jump("puzzles") end,
    },
    {
        kind = "sprite", name = "cellar_barrel", active = true, pointer_id = 4,
        sprites = { { filename = "scenes/cellar/barrel.png", x_rational = 800, y_rational = 520 } },
        rejects = {
            { item_name = "lamp_oil", text_str_id = "cellar_barrel_reject" },
        },
    },

    on_enter_fnc = function()
        if lv then
            lv.cellar_visits = (lv.cellar_visits or 0) + 1
        end
        hint_done("open_cellar")
    end,
}
