-- The skip button: its group "grp" holds the clickable "button" (placed from the group); "puntito" is the charge dot
-- and "skip_txt" the caption drawn over the group. Unarmed it waits past the screen's right edge
-- (button and caption out of sight); a puzzle that arms it slides it out to (920, 160).
layout = {
    { kind = "group", name = "grp", x_rational = 1060, y_rational = 160, entities = {
        { kind = "button", name = "button", gfx_base = "misc/inventory/arrow_right",
          ext_base = "png", x_rational = 0, y_rational = 0, dx = 48, dy = 64,
          clickable = true },
    } },
    { kind = "texture", name = "puntito", filename = "misc/powerhelp/charge_dot.png",
      x_rational = 1060, y_rational = 200, dx = 12, dy = 12 },
    { kind = "text", name = "skip_txt", string_str_id = "skip_caption", font_size = 14,
      x_rational = 1060, y_rational = 160, dx = 60, dy = 20 },
}
