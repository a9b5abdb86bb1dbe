-- The annex (level "annex"): the interactive objects together. A presentation plays over the
-- sign; the chest gives a gem (one at a time: the gem is unique); the statue takes the gem and
-- lights up, and refuses anything else; the tray's four slots take the gem and give it back;
-- the bell is a button; the lever can be dragged about; the door leads on to the atelier.
--
-- The gem is declared with the other items in "scenes/items/scene.lua".
level = {
    {
        kind = "sprite", name = "annex_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/annex/annex_bg.png", x_rational = 512, y_rational = 384 } },
    },
    {
        kind = "presentation", name = "annex_show", active = true,
        x_rational = 512, y_rational = 80, loop = true,
        conf_file = "scenes/annex/annex_pres.lua",
    },
    {
        kind = "door", name = "annex_door", active = true, pointer_id = 5,
        tooltip_str_id = "annex_door_tip", scene = "atelier",
        sprites = { { filename = "scenes/annex/door.png", x_rational = 900, y_rational = 330 } },
    },
    {
        kind = "get", name = "annex_chest", active = true, pointer_id = 6,
        tooltip_str_id = "annex_chest_tip", string_str_id = "annex_chest_text",
        item_obj = "annex_gem",
        sprites = { { filename = "scenes/annex/chest.png", x_rational = 150, y_rational = 520 } },
        on_get_fnc = function() debug_message("annex: the chest gave the gem") end,
    },
    {
        kind = "usable", name = "annex_statue", active = true, pointer_id = 4,
        tooltip_str_id = "annex_statue_tip", used_by_objlst = "annex_gem",
        default_reject_text_str_id = "annex_statue_reject",
        sprites = { { filename = "scenes/annex/statue.png", x_rational = 380, y_rational = 330 },
                    { filename = "scenes/annex/statue_lit.png",
                      x_rational = 380, y_rational = 330 } },
        on_use_fnc = function()
            -- The statue stays, lit.
            msg_send("usable_no_deactivate", "", {})
            msg_send("set_sprite", "", { n = 2 })
            msg_send("tooltip_set", "", { id = "annex_statue_lit_tip" })
            description("annex_statue_lit")
            debug_message("annex: the statue took the " .. msg_send("usable_used_by?", "", {}))
        end,
    },
    {
        kind = "grid", name = "annex_tray", active = true, pointer_id = 4,
        tooltip_str_id = "annex_tray_tip",
        sprites = { { filename = "scenes/annex/tray.png", x_rational = 640, y_rational = 560 } },
        slots = {
            { x_rational = 445, y_rational = 515, dx = 90, dy = 90 },
            { x_rational = 545, y_rational = 515, dx = 90, dy = 90 },
            { x_rational = 645, y_rational = 515, dx = 90, dy = 90 },
            { x_rational = 745, y_rational = 515, dx = 90, dy = 90 },
        },
        on_init_fnc = function()
            msg_send("grid_add_pair", "annex_tray", { obj = "annex_gem_set", item = "annex_gem" })
        end,
        on_put_fnc = function()
            local info = {}
            msg_send("grid_react_get", "", { info = info })
            debug_message("annex: the gem went into slot " .. info.slot)
        end,
        on_get_fnc = function()
            debug_message("annex: the gem came back from the tray")
        end,
    },
    {
        -- What the tray shows in a slot that holds the gem.
        kind = "sprite", name = "annex_gem_set",
        sprites = { { filename = "scenes/annex/gem_set.png", x_rational = 0, y_rational = 0 } },
    },
    {
        kind = "button", name = "annex_bell", active = true, pointer_id = 4,
        tooltip_str_id = "annex_bell_tip",
        sprites = { { filename = "scenes/annex/bell.png", x_rational = 120, y_rational = 220 } },
        on_button_click_fnc = function()
            description("annex_bell_rung")
            debug_message("annex: " .. whoami() .. " rang")
        end,
    },
    {
        kind = "draggable", name = "annex_lever", active = true, pointer_id = 6,
        tooltip_str_id = "annex_lever_tip",
        sprites = { { filename = "scenes/annex/lever.png", x_rational = 250, y_rational = 140 } },
        on_drag_begin_fnc = function()
            msg_send("on_drag_begin_return_obj", "", { obj = "annex_lever" })
        end,
        -- Put down where the pointer lets go, kept above the inventory bar.
        on_drag_leave_fnc = function()
            -- Scripts have no math library.
            local y = mouse_y()
            if y > 600 then
                y = 600
            end
            msg_send("pos_set", "annex_lever", { x = mouse_x(), y = y })
        end,
    },

    -- The lever is one of the scene's draggables from every load, not from entering: a resumed
    -- game shows the scene without on_enter, and a game saved before the scene kept its
    -- draggables' names has it from here.
    on_load_fnc = function()
        add_drag_on("annex_lever")
    end,
}
