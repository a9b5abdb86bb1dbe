-- The hall, where play starts (level "house"). The door leads to the garden, a scene of the
-- same level; the lamp refuses whatever is used on it. The first visit hands the player the
-- diary (its button shows top left) and, once the hall is on the screen, a tutorial hint
-- points at the door. The hint is due until the player answers it: a game closed under it
-- shows it again when it is resumed in the hall.
--
-- Each entry of `level` is one object: its "kind" (dummy, sprite, item, door ...), its name and
-- its properties. Numbers with a fraction are stored under the property's name followed by
-- "_rational", functions under "_fnc", string-table labels under "_str_id". Positions are screen
-- pixels of the sprite's centre.

-- The hint is asked for once in each run of this script: the hall is drawn every frame, the
-- hint over it too.
local door_tutorial_asked = false

level = {
    {
        kind = "sprite", name = "hall_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/hall/hall_bg.png", x_rational = 512, y_rational = 384 } },
        -- The first frame drawn after the first entry, or after a resume while the hint is
        -- still due: the tutorial hint over the hall.
        on_print_fnc = function()
            if lv and lv.door_tutorial_due and not door_tutorial_asked then
                door_tutorial_asked = true
                requester("tutorial_door_body", "tutorial_door_title", 820, 380, function()
                    if lv then
                        lv.door_tutorial_due = false
                    end
                end)
            end
        end,
    },
    {
        kind = "sprite", name = "hall_door", active = true, pointer_id = 5,
        tooltip_str_id = "hall_door_tip",
        sprites = { { filename = "scenes/hall/door.png", x_rational = 820, y_rational = 380 } },
        on_click_fnc = function() move("garden") end,
    },
    {
        kind = "sprite", name = "hall_lamp", active = true, pointer_id = 4,
        activating_snd = "wood",
        sprites = { { filename = "scenes/hall/lamp.png", x_rational = 220, y_rational = 360 } },
        rejects = {
            { item_name = "key", text_str_id = "hall_lamp_reject_key" },
            { item_name = "*", text_str_id = "hall_lamp_reject" },
        },
    },

    on_enter_fnc = function()
        -- The level's table keeps what the player did across its scenes.
        if lv then
            lv.hall_visits = (lv.hall_visits or 0) + 1
            if lv.hall_visits == 1 then
                diary_enable(true)
                lv.door_tutorial_due = true
            end
        end
    end,
}
