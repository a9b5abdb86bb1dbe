-- The game's own pointer pictures, by pointer id: misc/pointers/<name>.png, drawn with the
-- picture's top-left corner cx, cy pixels off the pointer. Ids 0 (none) and 1 (the system's
-- pointer) have no picture; the list starts at 2 and ends at the first missing id. The flow
-- shows id 6 while an item is dragged.
pointers = {
    [2] = { name = "arrow", cx = 0, cy = 0 },
    [3] = { name = "hand", cx = 0, cy = 0 },
    [4] = { name = "look", cx = 0, cy = 0 },
    [5] = { name = "walk", cx = 0, cy = 0 },
    [6] = { name = "grab", cx = 0, cy = 0 },
    [7] = { name = "talk", cx = 0, cy = 0 },
}
