-- The diary button of the game screen, read when the game screen sets its board up: a book in
-- the top-left corner (the bottom strip is the inventory's) that opens the diary, small enough
-- to stay above the scenes' doors and the map room's map. Its frames brighten from the first to
-- the last as the pointer enters (and darken as it leaves); "area" is its clickable outline in
-- screen pixels. The effect is the tutorial hint's sparkle over the
-- book; a message left for the player blinks the dot and beeps every message_bip_time seconds
-- for message_ipad_time seconds, then opens the diary.
diary_button = {
    x = 70,
    y = 30,
    anim_dir = "misc/diary",
    anim_name = "diary_button",
    anim_ext = "png",
    anim_speed = 16,
    hover_sound = "diary/diary_hover.ogg",
    click_sound = "diary/diary_click.ogg",
    area = { { 14, 10 }, { 120, 8 }, { 130, 30 }, { 120, 52 }, { 14, 52 }, { 10, 30 } },
    fx_particles = "misc/particles/tutorial_parts.lua",
    fx_sound = "diary/diary_effect.ogg",
    fx_rise_time = 1.5,
    fx_fall_time = 1.0,
    message_ipad_time = 3.0,
    message_bip_snd = "diary/diary_beep.ogg",
    message_bip_time = 0.75,
    message_bip_image = "windows/ipad/diary_message_dot.png",
}
