-- The inventory's items: every item the player can hold, declared once. Items live outside the
-- scenes and are found by name from any of them.
level = {
    {
        kind = "item", name = "key", uses = 1,
        tooltip_str_id = "item_key",
        sprites = { { filename = "scenes/items/key.png", x_rational = 0, y_rational = 0 } },
    },

    -- The items demo's things (scenes/items_demo): the oil its lamp takes, a rope of two uses
    -- that the amulet can be used on, and the amulet, held once at most.
    {
        kind = "item", name = "lamp_oil", uses = 1,
        tooltip_str_id = "item_lamp_oil",
        sprites = { { filename = "scenes/items/lamp_oil.png", x_rational = 0, y_rational = 0 } },
    },
    {
        kind = "item", name = "rope", uses = 2, used_by_objlst = "amulet",
        tooltip_str_id = "item_rope",
        sprites = { { filename = "scenes/items/rope.png", x_rational = 0, y_rational = 0 } },
    },
    {
        kind = "item", name = "amulet", uses = 1, unique = true,
        tooltip_str_id = "item_amulet",
        sprites = { { filename = "scenes/items/amulet.png", x_rational = 0, y_rational = 0 } },
    },

    -- The annex's gem (scenes/annex): given by the chest, taken by the statue and the tray.
    -- Two uses; one at a time, so the chest stays to give it again once it is spent.
    {
        kind = "item", name = "annex_gem", uses = 2, unique = true,
        tooltip_str_id = "item_annex_gem",
        sprites = { { filename = "scenes/annex/gem.png", x_rational = 0, y_rational = 0 } },
    },
}
