-- The inventory bar's own entities: its picture, the two scroll arrows, the lock that holds
-- the bar in view, and the slot selector with its additive glow and shadow.
layout = {
    { kind = "texture", name = "grp", filename = "misc/inventory/bar.png",
      x_rational = 512, y_rational = 718, dx = 1024, dy = 100 },
    { kind = "button", name = "left_arrow", gfx_base = "misc/inventory/arrow_left",
      ext_base = "png", x_rational = 32, y_rational = 718, dx = 48, dy = 64, clickable = true,
      tooltip_str_id = "inventory_left" },
    { kind = "button", name = "right_arrow", gfx_base = "misc/inventory/arrow_right",
      ext_base = "png", x_rational = 944, y_rational = 718, dx = 48, dy = 64, clickable = true,
      tooltip_str_id = "inventory_right" },
    { kind = "button_slide", name = "lock", gfx_base = "misc/inventory/lock",
      ext_base = "png", slider_img = "misc/inventory/lock_knob.png",
      on_pos_x_rational = 16, on_pos_y_rational = 12, off_pos_x_rational = 16,
      off_pos_y_rational = 36, slide_time_rational = 0.2,
      x_rational = 996, y_rational = 718, dx = 32, dy = 48, clickable = true, tooltip_str_id = "inventory_lock" },
    { kind = "texture", name = "selector_shadow", filename = "misc/inventory/selector_shadow.png",
      x_rational = 148, y_rational = 718, dx = 84, dy = 96 },
    { kind = "texture", name = "selector_filtro", filename = "misc/inventory/selector_glow.png",
      x_rational = 148, y_rational = 718, dx = 84, dy = 96 },
    { kind = "texture", name = "selector", filename = "misc/inventory/selector.png",
      x_rational = 148, y_rational = 718, dx = 84, dy = 96 },
}
