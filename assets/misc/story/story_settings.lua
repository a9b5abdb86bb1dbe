-- The story pages' layout, read by every page when its scene loads (`obj_story_settings`).
-- Numbers are screen pixels and seconds; a key left out reads as 0 or empty.
obj_story_settings = {
    -- The typed text: its offset from the screen's edge (the side away from the page), its
    -- box, font and pace. On the right it keeps left of the hint and skip buttons.
    text_dx = 40,
    text_dy = 140,
    text_width = 340,
    text_height = 300,
    text_font = "fonts/gill_sans_std.mvec",
    text_line_height = 24,
    char_delay = 0.03,
    -- A page stays open at least this long.
    time_to_click = 0.5,
    -- The photo beside the text, from the same edge.
    photo_dx = 260,
    photo_dy = 0,
    -- The alternative layout: another photo, higher up, with a narrower text under it.
    alt_photo_file = "misc/story/alt_photo.png",
    alt_photo_dx = 260,
    alt_photo_dy = 220,
    alt_text_dx = 60,
    alt_text_dy = 420,
    alt_text_width = 420,
    alt_text_height = 220,
    -- The highlight around the page (a timeline in `history_obj`).
    animation_file = "misc/story/highlight.lua",
}
