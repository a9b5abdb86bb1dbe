-- Materials: an object's appearing or disappearing sound may name one of these instead of a
-- file; each maps to a sound in sounds/mats/.
mats = {
    wood = "wood.ogg",
}
