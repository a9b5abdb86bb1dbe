-- Numbers out of every integer's range, not finite, or huge counts, from a script.
for _, v in ipairs({ 0/0, 1/0, -1/0, 1e10, -1e10, 2^31, -2^31 - 1 }) do
    pcall(sfx_play, v) pcall(sfx_stop, v) pcall(sfx_pause, v, true) pcall(sfx_last_played_time, v)
    pcall(context_start, v, true)
    pcall(math_mod, v, -1) pcall(math_mod, -2^31, v) pcall(color_red, v)
    pcall(FillRect, "none", v, v, v, v, v)
    pcall(attach_fx, { kind = "pos_spiral", turns = v, min_rotations = v, f = "linear", con = "x" }, "hero")
    pcall(attach_fx, { kind = "tint", first_color = v, final_color = v, f = "linear", con = "color" }, "hero")
    pcall(function() Text{ name = "t", w = 50, h = 20, font = { size = v } }() end)
    pcall(function() Bitmap{ name = "b", w = 50, h = 20, scale = v }() end)
end
pcall(math_mod, 5, -2^31)
pcall(attach_fx, { kind = "pos", f = "random_interpolated", intervals = 2e8, con = "x" }, "hero")
pcall(attach_fx, { kind = "pos", f = "random_interpolated", intervals = 1e9, con = "x" }, "hero")
