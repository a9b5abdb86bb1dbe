-- The parlour (level "parlour"): the host in the red chair talks with the player. A click on the
-- chair opens the conversation of "parlour_talk.lua" between the guest's portrait (left,
-- interlocutor 1) and the host's (right, interlocutor 2); the bubbles and timing come from
-- `obj_speaker_settings` (settings.lua). The talk remembers in the level table
-- where it stands and which answers were spent. Once a talk has ended, the door (120, 230),
-- below the diary button, leads on to the annex.
level = {
    {
        kind = "sprite", name = "parlour_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/parlour/parlour_bg.png", x_rational = 512, y_rational = 384 } },
    },
    {
        kind = "speaker", name = "parlour_host", active = true, pointer_id = 7,
        tooltip_str_id = "parlour_host_tip",
        sprites = { { filename = "scenes/parlour/host_chair.png", x_rational = 820, y_rational = 420 } },
        conversation_file = "scenes/parlour/parlour_talk.lua",
        -- The guest sits high enough for the answers stacked below its bubble to stay above
        -- the inventory bar.
        image1_file = "scenes/parlour/guest.png", image1_x_rational = 150, image1_y_rational = 380,
        -- The host's bubble stands above the guest's answers.
        image2_file = "scenes/parlour/host.png", image2_x_rational = 870, image2_y_rational = 290,
        text_color1 = 0x203060, text_color2 = 0x602020,
        -- After a talk that ended with the farewell, the next one starts at the host's offer.
        on_finish_fnc = function()
            if lv then
                lv.parlour_talks = (lv.parlour_talks or 0) + 1
            end
            msg_send("goto_plot_node", "parlour_host", { node = "offer" })
            msg_send("activate", "parlour_door", { activate = true })
        end,
    },
    {
        kind = "sprite", name = "parlour_door", active = false, pointer_id = 5,
        tooltip_str_id = "parlour_door_tip",
        sprites = { { filename = "scenes/annex/door.png", x_rational = 120, y_rational = 230 } },
        on_click_fnc = function() jump("annex") end,
    },
}
