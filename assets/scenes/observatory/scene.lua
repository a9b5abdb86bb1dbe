-- The observatory (the puzzle demo): a coded message across the top; the storm glass (170, 330)
-- that flashes a branching lightning down to (260, 700) when clicked; the trail that walks
-- from (560, 700) up to the dome door (950, 420) once the message is read; and the dome door
-- itself (900, 300), which leads to the telescope.
--
-- The message reads "LOOK FOR THE SWAN, THEN THE LYRE." (the string observatory_message);
-- each letter is another letter of the alphabet, drawn for each new game. The cipher and the
-- letters the player wrote are the puzzle's own, saved with the scene, so a resumed game shows
-- them as they were left; a read message is the puzzle's free text, "solved", and a resumed
-- game shows the message read again without walking the trail anew.
local code = "observatory_code"

local function code_solved()
    return msg_send("free?", code, {}) == "solved"
end

level = {
    {
        kind = "sprite", name = "observatory_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/observatory/observatory_bg.png", x_rational = 512,
                      y_rational = 384 } },
    },
    {
        kind = "coded", name = code, active = true, pointer_id = 3,
        conf_file = "scenes/observatory/coded.lua", dx = 624, dy = 240,
        x_rational = 512, y_rational = 150,
        color = 13421823, color_solution = 16777215, color_alphabet = 16775360,
        on_solve_fnc = function()
            if code_solved() then
                return
            end
            msg_send("free_set", code, { free = "solved" })
            msg_send("activate", "observatory_trail", { activate = true })
        end,
    },
    {
        kind = "sprite", name = "observatory_glass", active = true, pointer_id = 3,
        tooltip_str_id = "observatory_glass_tip",
        sprites = { { filename = "scenes/observatory/storm_glass.png", x_rational = 170,
                      y_rational = 330 } },
        on_click_fnc = function()
            msg_send("activate", "observatory_bolt", { activate = true })
        end,
    },
    {
        kind = "lightning", name = "observatory_bolt", active = false,
        x_rational = 170, y_rational = 370, end_point_x_rational = 260, end_point_y_rational = 700,
        jag_rational = 0.35, min_step_length_rational = 12, max_step_length_rational = 24,
        image = "scenes/observatory/bolt_step.png", time_to_live_rational = 1.2,
        variations = 2, max_scale_rational = 1.5, n_branches = 6,
        min_radius_rational = 30, max_radius_rational = 80, branch_angle_rational = 0.8,
    },
    {
        kind = "trail", name = "observatory_trail", active = false,
        x_rational = 560, y_rational = 700, end_point_x_rational = 950, end_point_y_rational = 420,
        curvature_rational = 0.25, step_image = "scenes/observatory/trail_step.png",
        emitter_image = "scenes/observatory/trail_emitter.png", travel_time_rational = 12,
        superposition_rational = 2, max_scale_rational = 0.5,
        fade_1_time_rational = 1, fade_2_time_rational = 8, fade_3_time_rational = 4,
        fade_4_time_rational = 3,
        sound_file = "sounds/observatory/trail.ogg loop",
        sound_fade_in_time_rational = 2, sound_fade_out_time_rational = 3,
    },
    {
        kind = "sprite", name = "observatory_dome_door", active = true, pointer_id = 5,
        tooltip_str_id = "observatory_dome_tip",
        sprites = { { filename = "scenes/observatory/dome_door.png", x_rational = 900,
                      y_rational = 300 } },
        on_click_fnc = function() move("observatory_dome") end,
    },

    on_load_fnc = function()
        if code_solved() then
            msg_send("skip_coded", code, {})
        end
    end,
}
