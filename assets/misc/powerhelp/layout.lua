-- The hint button: its group "grp" holds the clickable "button" (placed from the group); "puntito" is the charge dot.
layout = {
    { kind = "group", name = "grp", x_rational = 960, y_rational = 48, entities = {
        { kind = "button", name = "button", gfx_base = "misc/inventory/lock", ext_base = "png",
          x_rational = 0, y_rational = 0, dx = 32, dy = 48, clickable = true },
    } },
    { kind = "texture", name = "puntito", filename = "misc/powerhelp/charge_dot.png",
      x_rational = 960, y_rational = 88, dx = 12, dy = 12 },
}
