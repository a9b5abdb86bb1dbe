-- The pointer tooltip's look and timing, read when the game screen sets its board up: the tip
-- waits 0.6 s under a resting pointer, fades in and out over 0.25 s, and sits 24 pixels beside
-- the pointer (right of it on the left half of the screen, left of it on the right half), a
-- 40-pixel line whose middle is 12 pixels below the pointer's tip, with a 2-pixel shadow.
tooltip_settings = {
    dx_from_mouse_r = 24,
    dx_from_mouse_l = 24,
    dy_from_mouse = -8,
    dy = 40,
    in_out_time = 0.25,
    waiting_time = 0.6,
    sombra_diff = 2,
    font = "fonts/default.mvec",
    font_size = 22,
    sound = "general/button_hover.ogg",
}
