-- Game settings read once at start-up, before the player's profile is applied and before the
-- first window opens.

-- 1: the developer tools also write every log line to "user:debug_output.txt".
debug_file_output = 0

-- The level a new game starts in is the framework setting `first_scene` of settings.xml: the
-- game window reads it when play begins and the level's first scene is entered.

-- The description box at the bottom of the gaming area: where the text and its background
-- sit, how long a character stays and how the box fades.
description_text = {
    fade_time = 0.5,
    active_time = 0.08,
    first_fade_time = 0.3,
    alpha = 0.9,
    hide_alpha = 0.6,
    text_w = 600,
    text_h = 70,
    text_font = "fonts/gill_sans_std.mvec",
    text_size = 22,
    text_color = 16777215,
    text_x = 512,
    text_y = 610,
    background = "misc/description/background.png",
    back_x = 512,
    back_y = 610,
}

-- The layout of every conversation (obj_speaker_settings): a bubble is text_width pixels wide
-- and sits text_dx pixels beside its speaker's portrait (towards the middle of the screen),
-- text_dy pixels down from interlocutor 1's (up when negative) or just above interlocutor 2's;
-- its text keeps text_gap from
-- every edge, in a box text_height - 2 text_gap high at text_line_height pixels. A line shows
-- for char_delay seconds per character and fades in over fade_time seconds; answer bubbles
-- stack downwards with answer_gap between them.
obj_speaker_settings = {
    text_gap = 12,
    answer_gap = 6,
    text_width = 300,
    text_height = 200,
    text_dx = 90,
    text_dy = -40,
    char_delay = 0.06,
    text_line_height = 20,
    fade_time = 0.4,
}

-- Music (read at start-up by the music manager): the default fade and the pause after a song
-- without an end time, in seconds, and the songs any context can play over its own; each entry
-- gets the song's number in `idx` (the board's cue plays `g_music.cue`).
music_settings = {
    def_fade = 1.5,
    def_pause = 2,
}
g_music = {
    cue = { "sounds/music/cue.ogg", 0 },
}
