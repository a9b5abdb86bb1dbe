-- The items demo: three things to pick up (the oil flask, the rope with two uses, the amulet
-- that the player can hold only once) and the lamp that takes the oil. A click on a thing puts
-- its item into the inventory bar (it flies there from where it lay); the oil dragged from the
-- bar onto the lamp lights it; anything else used on the lamp is refused. The way on, on the
-- right below the hint and skip buttons, leads to the glyphex puzzle (the level "glyphex").
--
-- The items themselves are declared in "scenes/items/scene.lua": they live outside the scenes.
local function pick(spot, item, x, y)
    return function()
        if get_item(item, x, y) then
            msg_send("activate", spot, { activate = false })
        end
    end
end

level = {
    {
        kind = "sprite", name = "items_demo_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/items_demo/items_demo_bg.png",
                      x_rational = 512, y_rational = 384 } },
    },
    {
        kind = "sprite", name = "oil_spot", active = true, pointer_id = 6,
        tooltip_str_id = "item_lamp_oil",
        sprites = { { filename = "scenes/items/lamp_oil.png", x_rational = 200, y_rational = 480 } },
        on_click_fnc = pick("oil_spot", "lamp_oil", 200, 480),
    },
    {
        kind = "sprite", name = "rope_spot", active = true, pointer_id = 6,
        tooltip_str_id = "item_rope",
        sprites = { { filename = "scenes/items/rope.png", x_rational = 420, y_rational = 520 } },
        on_click_fnc = pick("rope_spot", "rope", 420, 520),
    },
    {
        kind = "sprite", name = "amulet_spot", active = true, pointer_id = 6,
        tooltip_str_id = "item_amulet",
        sprites = { { filename = "scenes/items/amulet.png", x_rational = 640, y_rational = 460 } },
        on_click_fnc = pick("amulet_spot", "amulet", 640, 460),
    },
    {
        kind = "usable", name = "items_demo_lamp", active = true, pointer_id = 4,
        tooltip_str_id = "items_demo_lamp_tip",
        used_by_objlst = "lamp_oil",
        default_reject_text_str_id = "items_demo_lamp_reject",
        sprites = { { filename = "scenes/items_demo/lamp.png", x_rational = 840, y_rational = 300 },
                    { filename = "scenes/items_demo/lamp_lit.png",
                      x_rational = 840, y_rational = 300 } },
        on_use_fnc = function()
            -- The lit lamp stays.
            msg_send("usable_no_deactivate", "items_demo_lamp", {})
            msg_send("set_sprite", "items_demo_lamp", { n = 2 })
            msg_send("tooltip_set", "items_demo_lamp", { id = "items_demo_lamp_lit_tip" })
            description("items_demo_lamp_lit")
            hint_done("light_lamp")
            debug_message("items_demo: the lamp is lit")
        end,
    },
    {
        kind = "sprite", name = "items_demo_way_on", active = true, pointer_id = 5,
        tooltip_str_id = "items_demo_way_on_tip",
        sprites = { { filename = "scenes/items_demo/way_on.png", x_rational = 960, y_rational = 400 } },
        on_click_fnc = function() jump("glyphex") end,
    },
}
