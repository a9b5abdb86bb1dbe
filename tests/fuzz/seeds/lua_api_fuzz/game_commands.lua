-- The game's commands with ordinary arguments.
msg_send("pos_set", "hero", { x = 3, y = 4 })
msg_send("string_set", "label", { string = "<b>hello</b>" })
attach_fx({ kind = "alpha", f = "sin", con = "alpha", name = "pulse" }, "hero")
fx_set_play("hero", "pulse", true)
local id = sfx_load("sounds/none.ogg", false)
sfx_play(id) sfx_stop(id)
get_item("door", 1, 2) get_inv_item(1) wtf_kill_inv()
r = math_mod(-7, 3) + math_pow(2, 3) + arctg(1, 1)
