-- The observatory's dome: the telescope over the night sky, looking for the swan. The sky area
-- keeps the peephole off the screen's edges; the way back (780, 590) lies below the sky, where
-- the pointer shows, clear of the inventory bar and of the way on. Once the peephole finds the
-- swan (its middle at 342, 244) the way on (900, 560) leads to the saved-game rooms, and the
-- lyre button (120, 590) looks for the lyre next (its middle at 717.5, 417.5); before that it
-- does nothing, as the message says: the swan first. The way on's activity is the swan's being found: saved with the scene,
-- so a resumed game neither loses the match nor reports it again.

local function swan_found()
    return msg_send("active?", "observatory_onward", {}) == "true"
end

level = {
    {
        kind = "sprite", name = "observatory_dome_sky", active = true, pointer_id = 0,
        sprites = { { filename = "scenes/observatory/observatory_bg.png", x_rational = 512,
                      y_rational = 384 } },
        -- Every frame: the first match of the swan opens the way on (a match of the lyre, once
        -- it is looked for, does not).
        on_print_fnc = function()
            if swan_found()
                or msg_send("constellation?", "observatory_scope", {}) ~= "swan"
                or msg_send("matching?", "observatory_scope", {}) ~= "true" then
                return
            end
            description("observatory_swan_found")
            msg_send("activate", "observatory_onward", { activate = true })
        end,
    },
    {
        kind = "telescope", name = "observatory_scope", active = true,
        stars = "scenes/observatory/stars.lua", star = "scenes/observatory/star.png",
        area_x1_rational = 20, area_y1_rational = 20, area_x2_rational = 1004,
        area_y2_rational = 520, cur_cons_name = "swan",
    },
    {
        kind = "sprite", name = "observatory_lyre", active = true, pointer_id = 3,
        tooltip_str_id = "observatory_lyre_tip",
        sprites = { { filename = "scenes/observatory/storm_glass.png", x_rational = 120,
                      y_rational = 590 } },
        on_click_fnc = function()
            -- Looking for the lyre before the swan was found would leave the way on shut.
            if not swan_found() then
                return
            end
            msg_send("constellation_set", "observatory_scope", { name = "lyre" })
            msg_send("follow_mouse", "observatory_scope", { follow = true })
        end,
    },
    {
        kind = "sprite", name = "observatory_dome_back", active = true, pointer_id = 5,
        tooltip_str_id = "observatory_back_tip",
        sprites = { { filename = "scenes/observatory/dome_door.png", x_rational = 780,
                      y_rational = 590, } },
        on_click_fnc = function() move("observatory") end,
    },
    {
        kind = "sprite", name = "observatory_onward", active = false, pointer_id = 5,
        tooltip_str_id = "observatory_onward_tip",
        sprites = { { filename = "scenes/items_demo/way_on.png", x_rational = 900, y_rational = 560 } },
        on_click_fnc = function() jump("save_a") end,
    },

    -- A game saved while the lyre could be looked for before the swan (or a saved telescope at
    -- rest before it) would never find the swan: until the swan is found the telescope looks
    -- for it and follows the pointer.
    on_load_fnc = function()
        if swan_found() then
            return
        end
        if msg_send("constellation?", "observatory_scope", {}) ~= "swan" then
            msg_send("constellation_set", "observatory_scope", { name = "swan" })
        end
        msg_send("follow_mouse", "observatory_scope", { follow = true })
    end,
}
