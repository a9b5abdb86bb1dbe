-- The highlight drawn around an open story page: a ring that turns once every four seconds
-- and breathes in and out, and a spark that circles it. Times in seconds, positions relative
-- to the page; the page loops it.
history_obj = {
    {
        gfx = "misc/story/highlight_ring.png",
        show = { { 0, 4 } },
        params = {
            { t = 0, x = 0, y = 0, sx = 1, sy = 1, a = 0.3, r = 0, rn = 1 },
            { t = 2, sx = 1.15, sy = 1.15, a = 0.8 },
            { t = 4, sx = 1, sy = 1, a = 0.3, rn = 0 },
        },
    },
    {
        gfx = "misc/story/highlight_spark.png",
        blend = 2,
        show = { { 0, 4 } },
        params = {
            { t = 0, x = 90, y = 0, sx = 1, sy = 1, a = 1 },
            { t = 1, x = 0, y = 90 },
            { t = 2, x = -90, y = 0 },
            { t = 3, x = 0, y = -90 },
            { t = 4, x = 90, y = 0 },
        },
    },
}
