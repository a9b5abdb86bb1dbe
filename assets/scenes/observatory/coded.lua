-- The observatory's coded message: its alphabet and message are string-table labels; cells of
-- 24 x 30 pixels, keys of 40 x 40 (the key picture's size).
puzzle_name = "observatory_message"
alphabet_str = "observatory_alphabet"
solution_str = "observatory_message"
key_image = "scenes/observatory/coded_key.png"
blank_image = "scenes/observatory/coded_blank.png"
good_image = "scenes/observatory/coded_good.png"
bad_image = "scenes/observatory/coded_bad.png"
hi_blank_image = "scenes/observatory/coded_hi.png"
char_dx = 24
char_dy = 30
char_size = 20
char_font = "fonts/gill_sans_std.mvec"
selection_snd = "sounds/general/def_note.ogg"
