-- The idle highlight of scene objects: a sparkle over an active object after a wait in a scene.
-- The animation's frames are <dir>/<name>0000.<ext>, <name>0001.<ext>, ...
highlight_anim_dir = "misc/highlight"
highlight_anim_name = "sparkle"
highlight_anim_ext = "png"
highlight_anim_speed = 12

-- Per scene: seconds before the first highlight, the bounds of the later waits, the factor in
-- hard mode and the objects that may shine (all active objects without no_shine otherwise).
highlight = {
    hall = { initial_time = 45, min_time = 10, max_time = 20, hard_factor = 2, objects = { "hall_lamp" } },
}
