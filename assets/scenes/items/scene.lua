-- The inventory's items: every item the player can hold, declared once. Items live outside the
-- scenes and are found by name from any of them.
level = {
    {
        kind = "item", name = "key", uses = 1,
        tooltip_str_id = "item_key",
        sprites = { { filename = "scenes/items/key.png", x_rational = 0, y_rational = 0 } },
    },
}
