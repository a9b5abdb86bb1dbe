-- The hint button at the top right of the game screen: it fills in `time` seconds, one hint
-- costs `use_val` of the charge, and the charge shows as `num` dots under the button.
powerhelp_conf = {
    layout = "misc/powerhelp/layout.lua",
    time = 2,
    use_val = 1,
    hide_button = false,
    num = 5,
    x1 = -32, y1 = 40, xsep = 16, ysep = 0,
    complete_snd = "sounds/general/cooldown_complete.ogg",
    full_tooltip = "hint_full_tooltip",
    refilling_tooltip = "hint_refilling_tooltip",
    text_refilling = "hint_text_refilling",
}
