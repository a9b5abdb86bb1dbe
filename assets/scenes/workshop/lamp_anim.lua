-- The workshop lamp's flicker: each entry is a picture of the lamp (found in the folder the
-- object's file_name gives, with its file_ext) and the number of steps it is shown for.
custom_anim = {
    { "lamp_on", 6 },
    { "lamp_off", 1 },
    { "lamp_on", 2 },
    { "lamp_off", 1 },
}
