-- The workshop (a scene of its own level): a door that swings open and shut, its four frames
-- cross-faded; a flickering lamp played from a custom sequence; the grinder's sparks; a dial
-- that turns a quarter on each click and switches the grinder on and off; and two crates
-- that a group object moves, shows and hides together.
level = {
    {
        kind = "sprite", name = "workshop_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/workshop/workshop_bg.png", x_rational = 512,
                      y_rational = 384 } },
    },
    {
        -- door0000.png ... door0003.png, forward then backward, mixing each frame into the next.
        kind = "animation", name = "workshop_door", active = true,
        file_name = "scenes/workshop/door", file_ext = "png",
        speed_rational = 3, pingpong = true, loop = true, mix_frames_rational = 1,
        x_rational = 700, y_rational = 380,
    },
    {
        kind = "animation", name = "workshop_lamp", active = true,
        custom_conf_file = "scenes/workshop/lamp_anim.lua",
        file_name = "scenes/workshop/", file_ext = "png", speed_rational = 8, loop = true,
        x_rational = 240, y_rational = 220,
    },
    {
        kind = "particles", name = "workshop_sparks", active = false,
        conf_file = "scenes/workshop/sparks.lua", x_rational = 512, y_rational = 470,
    },
    {
        -- Four states a quarter turn apart; the grinder runs in states 1 and 3.
        kind = "switch", name = "workshop_dial", active = true, pointer_id = 4,
        rot_divisions = 4, rot_time_rational = 0.4, string_str_id = "workshop_dial",
        sprites = { { filename = "scenes/workshop/dial.png", x_rational = 512,
                      y_rational = 560 } },
        on_state_change_fnc = function()
            local state = tonumber(msg_send("state?", "workshop_dial", {})) or 0
            msg_send("activate", "workshop_sparks", { activate = state % 2 == 1 })
            msg_send("activate", "workshop_crates", { activate = state < 2 })
        end,
    },
    {
        kind = "sprite", name = "crate_a", active = true,
        sprites = { { filename = "scenes/workshop/crate.png", x_rational = 300,
                      y_rational = 560 } },
    },
    {
        kind = "sprite", name = "crate_b", active = true,
        sprites = { { filename = "scenes/workshop/crate.png", x_rational = 420,
                      y_rational = 580 } },
    },
    {
        -- The crates, switched together by the dial.
        kind = "group", name = "workshop_crates", subobjects_objlst = "crate_a crate_b",
    },
}
