-- The saved-game demo's second level ("save_b"): the study. Pulling the lever changes what a
-- saved game keeps: the lamp goes out (a flag), the banner turns to its second picture (a
-- number), the box moves (fractions), the note's text changes (a text), the flag's picture in
-- its list of pictures is replaced (a list entry), the hum starts looping, the level tables
-- note it and the key drops into the inventory. The letter is a story page.
script_execute("misc/story/story_settings.lua")

level = {
    {
        kind = "sprite", name = "saveB1_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/saveB1/saveB1_bg.png", x_rational = 512, y_rational = 384 } },
    },
    {
        kind = "sprite", name = "saveB1_lever", active = true, pointer_id = 4,
        tooltip_str_id = "save_lever_tip",
        sprites = { { filename = "scenes/saveB1/lever.png", x_rational = 150, y_rational = 600 } },
        on_click_fnc = function()
            if lv.lever_pulled then
                return
            end
            lv.lever_pulled = true
            lv_g.levers = (lv_g.levers or 0) + 1
            visit_place("study")
            msg_send("activate", "saveB1_lamp", { activate = false })
            msg_send("set_sprite", "saveB1_banner", { n = 2 })
            msg_send("pos_set", "saveB1_box", { x = 860.5, y = 600 })
            msg_send("free_set", "saveB1_note", { free = "moved \"twice\"" })
            msg_send("load_spr", "saveB1_flag", { file = "scenes/saveB1/flag_b.png", slot = 1 })
            sfx_play(study_hum)
            get_item("key", 150, 600)
        end,
    },
    {
        kind = "sprite", name = "saveB1_lamp", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/saveB1/lamp.png", x_rational = 850, y_rational = 200 } },
    },
    {
        kind = "sprite", name = "saveB1_banner", active = true, pointer_id = 2,
        sprites = {
            { filename = "scenes/saveB1/banner_red.png", x_rational = 512, y_rational = 120 },
            { filename = "scenes/saveB1/banner_green.png", x_rational = 512, y_rational = 120 },
        },
    },
    {
        kind = "sprite", name = "saveB1_box", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/saveB1/box.png", x_rational = 650, y_rational = 600 } },
    },
    {
        kind = "dummy", name = "saveB1_note", free_text = "unread",
    },
    {
        kind = "sprite", name = "saveB1_flag", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/saveB1/flag_a.png", x_rational = 380, y_rational = 600 } },
    },
    {
        kind = "story", name = "saveB1_letter", active = true, pointer_id = 4,
        tooltip_str_id = "library_letter_tip",
        story_str_id = "library_letter_story",
        darkener_kind = 1,
        photo = "scenes/library/letter_photo.png",
        photo_scale_rational = 0.8,
        sprites = { { filename = "scenes/library/letter.png", x_rational = 600, y_rational = 430 } },
    },
    {
        kind = "sprite", name = "saveB1_door", active = true, pointer_id = 5,
        tooltip_str_id = "save_shed_tip",
        sprites = { { filename = "scenes/saveA1/shed.png", x_rational = 940, y_rational = 560 } },
        on_click_fnc = function() move("saveB2") end,
    },

    -- The hum is the scene's own loop: loaded with the scene, so that a saved game that stored
    -- it playing finds it to play again.
    on_load_fnc = function()
        study_hum = sfx_load("sounds/hum_loop.ogg", true)
    end,
}
