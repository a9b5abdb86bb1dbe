-- The garden (level "house"). The hatch jumps down to the cellar, a level of its own: the house
-- is saved and unloaded, the cellar loads behind the loading bar. The well refuses items; a click
-- on it opens the board's requester.
level = {
    {
        kind = "sprite", name = "garden_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/garden/garden_bg.png", x_rational = 512, y_rational = 384 } },
    },
    {
        kind = "sprite", name = "garden_hatch", active = true, pointer_id = 5,
        tooltip_str_id = "garden_hatch_tip",
        sprites = { { filename = "scenes/garden/hatch.png", x_rational = 700, y_rational = 560 } },
        on_click_fnc = function() jump("cellar") end,
    },
    {
        kind = "sprite", name = "garden_well", active = true, pointer_id = 4,
        sprites = { { filename = "scenes/garden/well.png", x_rational = 260, y_rational = 420 } },
        rejects = {
            { item_name = "*", text_str_id = "garden_well_reject" },
        },
        on_click_fnc = function() requester("garden_well_body", "garden_well_title", 0, 0) end,
    },

    on_enter_fnc = function()
        if lv then
            lv.garden_visits = (lv.garden_visits or 0) + 1
        end
    end,
}
