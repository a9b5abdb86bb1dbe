-- The observatory's sky. A constellation matches when each of its stars has exactly one sky
-- star within the tolerance; the filling stars are placed at random, so the small tolerance
-- keeps them from spoiling a match (one falling that close is rare, not impossible).
rand_scale_min = 0.6
rand_scale_max = 1.4
alpha_min = 0.45
alpha_max = 1.0
alpha_time = 2.0
stars_conf = {
    { name = "swan", peephole_scale = 1.25,
      stars = { { 300, 180 }, { 340, 240 }, { 380, 300 }, { 270, 280 }, { 420, 220 } } },
    { name = "lyre",
      stars = { { 700, 360 }, { 735, 400 }, { 690, 450 }, { 745, 460 } } },
}
-- Each constellation's middle (the mean of its stars) must lie where the peephole can rest: the
-- dome's sky area less the peephole's radius (times the constellation's scale) on every side,
-- inside the hide area. In the dome (20, 20) to (1004, 520) with radius 64 that is y 84 to 456
-- for the lyre (middle 717.5, 417.5) and y 100 to 440 for the swan (342, 244).
-- The pointer hides over the sky; below it, where the dome's way back is, it shows.
hide_cursor_area = { { 0, 0 }, { 1024, 0 }, { 1024, 520 }, { 0, 520 } }
filling_stars = 60
-- Filling stars from (40, 40) up to (1000, 1000): the one maximum serves both axes, so those
-- below the screen's edge are simply not seen.
stars_x_min = 40
stars_x_max = 1000
stars_y_min = 40
tolerance_x = 4
tolerance_y = 4
peephole_default = "scenes/observatory/peephole.png"
peephole_radius = 64
