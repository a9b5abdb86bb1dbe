-- The library: two story pages. The letter on the desk opens with a darkened screen that
-- leaves a hole around it, types its text beside it, shows its photo with a highlight and
-- speaks (sounds/stories/library/letter.ogg); the diary shelf opens in the alternative layout
-- on a plain curtain. Reading the letter opens the diary's shelf. The first visit plays the
-- cut-scene (a click skips it); the door (900, 330) leads on to the parlour.
--
-- The story pages' layout is shared by every scene with pages.
script_execute("misc/story/story_settings.lua")

-- The cut-scene is seen once it is over, played to its end or skipped: a game closed before
-- (on the way in, or while it plays) plays it when it is resumed. The entry asks for it; a
-- resumed game, whose entry does not run again, asks from the first frame drawn. It is asked
-- for once in each run of this script.
local film_asked = false
local function film_play()
    if lv and not lv.library_seen and not film_asked then
        film_asked = true
        play_video_from_board("cutscene", function()
            if lv then
                lv.library_seen = true
            end
        end)
    end
end

level = {
    {
        kind = "sprite", name = "library_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/library/library_bg.png", x_rational = 512, y_rational = 384 } },
        on_print_fnc = film_play,
    },
    {
        kind = "story", name = "letter", active = true, pointer_id = 4,
        tooltip_str_id = "library_letter_tip",
        story_str_id = "library_letter_story",
        darkener_kind = 0,
        photo = "scenes/library/letter_photo.png",
        photo_scale_rational = 0.8,
        highlight = true,
        sprites = { { filename = "scenes/library/letter.png", x_rational = 300, y_rational = 430 } },
        on_story_read_fnc = function()
            if lv then
                lv.letter_read = true
            end
            msg_send("activate", "diary", { activate = true })
        end,
    },
    {
        kind = "story", name = "diary", active = false, pointer_id = 4,
        tooltip_str_id = "library_diary_tip",
        story_str_id = "library_diary_story",
        darkener_kind = 1,
        alternative = true,
        pauses_music = false,
        sprites = { { filename = "scenes/library/diary.png", x_rational = 760, y_rational = 400 } },
    },
    {
        kind = "sprite", name = "library_door", active = true, pointer_id = 5,
        tooltip_str_id = "library_door_tip",
        sprites = { { filename = "scenes/annex/door.png", x_rational = 900, y_rational = 330 } },
        on_click_fnc = function() jump("parlour") end,
    },

    on_enter_fnc = film_play,
}
