-- The annex's presentation (the object "annex_show", drawn around its position): a spark that
-- sweeps over the sign and back while the sign's title fades in and out. The timeline loops.
-- The table's name is the file's path without ".lua".
_G["scenes/annex/annex_pres"] = {
    {
        gfx = "scenes/annex/sign.png",
        show = { { 0, 6 } },
        params = {
            { t = 0, x = 0, y = 0, sx = 1, sy = 1, a = 1 },
        },
    },
    {
        gfx = "scenes/annex/spark.png",
        blend = 2,
        show = { { 0, 6 } },
        params = {
            { t = 0, x = -160, y = 0, sx = 1, sy = 1, a = 0.2, rn = 0 },
            { t = 3, x = 160, a = 1, rn = 1 },
            { t = 6, x = -160, a = 0.2, rn = 2 },
        },
    },
    {
        txt = "annex_title",
        show = { { 0, 6 } },
        params = {
            { t = 0, x = 0, y = 0, sx = 1, sy = 1, a = 0 },
            { t = 1, a = 1 },
            { t = 5, a = 1 },
            { t = 6, a = 0 },
        },
    },
}
