-- The skip button below the hint button: out of sight until a puzzle arms it (skip_set_w_table);
-- it then slides out by `travel_dist` in `travel_time` seconds, into view at (920, 160), and
-- charges for the puzzle's own time. Disarmed, it slides back out of sight.
skip_conf = {
    layout = "misc/skip/layout.lua",
    use_val = 1,
    hide_button = false,
    num = 5,
    x1 = -32, y1 = 40, xsep = 16, ysep = 0,
    travel_dist = -140,
    travel_time = 0.3,
    complete_snd = "sounds/general/cooldown_complete.ogg",
    full_tooltip = "skip_full_tooltip",
    refilling_tooltip = "skip_refilling_tooltip",
    text_refilling = "skip_text_refilling",
}
