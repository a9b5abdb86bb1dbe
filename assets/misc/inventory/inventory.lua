-- The inventory bar at the bottom of the game screen (the window "inventory": 1024 x 100 with
-- its centre at 512, 718), the flight of picked items into it and the uses label over items.

inventory = {
    layout_file = "misc/inventory/layout.lua",
    -- Ten slots of 84 pixels from 64 past the bar's left edge, between the two arrows.
    max_slots = 10,
    items_window = 10,
    slot_x = 64,
    slot_w = 84,
    slot_h = 100,
    -- Unlocked, the bar slides down out of view when the pointer leaves the bottom of the
    -- screen and comes back when it reaches the lowest rows.
    hide_on_x = false,
    hide_x = 0,
    hide_on_y = true,
    hide_y = 810,
    hide_time = 0.4,
    unhide_area_x1 = 0, unhide_area_y1 = 748, unhide_area_x2 = 1024, unhide_area_y2 = 768,
    no_hide_area_x1 = 0, no_hide_area_y1 = 640, no_hide_area_x2 = 1024, no_hide_area_y2 = 768,
    appear_sound = "sounds/general/def_note.ogg",
    -- The selector glides to the slot under the pointer and brightens once it rests.
    selector_force = 12,
    selector_magnet = 2,
    selector_alpha_time = 0.3,
}

-- A dragged item: slightly larger, slightly transparent, held by its centre.
item_mouse_dx = 0
item_mouse_dy = 0
item_scale_x = 1.2
item_scale_y = 1.2
item_alpha = 0.85

-- A picked item flies into its slot in this many seconds, with this trail behind it.
getting_time = 0.8
getting_system = "misc/inventory/getting_trail.lua"

-- The uses label in the lower right corner of an item's picture.
uses_text_dx = 60
uses_text_dy = 60
uses_text_font = "fonts/gill_sans_std.mvec"
uses_text_size = 20
