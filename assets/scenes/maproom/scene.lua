-- The map room: a travel map of 3 x 3 tiles (scenes/maproom/map_RRCC.jpg, each 480 x 360, the
-- whole map 1440 x 1080) seen through an 800 x 560 frame at (512, 334), and three places on
-- it: the harbour (world centre 280, 840), the mill (720, 540) and the tower (1180, 240). Each
-- place has a marker linked to the map, so it moves and scales with it; a click on a marker
-- sends the map there (clicks wait until it arrives). A click on the map itself zooms out and
-- back to the top-left corner. The place reached and the view are the map's own, saved with
-- the scene: a resumed game shows the map as it was left, and one saved during a trip resumes
-- the trip when the scene loads.
-- A trip records the place in the diary; the trip to the tower opens the way on to the
-- observatory (960, 600), right of the map.
local map = "maproom_map"

-- The places in the map's order (its areas are numbered from 1).
maproom_places = {
    { name = "harbour", x = 180, y = 760, w = 200, h = 160 },
    { name = "mill", x = 640, y = 460, w = 160, h = 160 },
    { name = "tower", x = 1100, y = 140, w = 160, h = 200 },
}

local function marker(index)
    local place = maproom_places[index]
    return {
        kind = "sprite", name = "marker_" .. place.name, active = true, pointer_id = 5,
        tooltip_str_id = "maproom_marker_" .. place.name .. "_tip",
        sprites = { { filename = "scenes/maproom/marker_" .. place.name .. ".png",
                      x_rational = 512, y_rational = 334 } },
        on_click_fnc = function()
            msg_send("map_travel", map, { a_idx = index })
            visit_place(place.name)
            if place.name == "tower" then
                msg_send("activate", "maproom_exit", { activate = true })
            end
        end,
    }
end

level = {
    {
        kind = "sprite", name = "maproom_bg", active = true, pointer_id = 2,
        sprites = { { filename = "scenes/maproom/maproom_bg.png", x_rational = 512,
                      y_rational = 384 } },
    },
    {
        kind = "map", name = map, active = true, pointer_id = 2,
        dx = 800, dy = 560, x_rational = 512, y_rational = 334,
        rows = 3, columns = 3, gfx_files = "scenes/maproom/map",
        zoom_time_rational = 1.5, moving_time_rational = 1.5, path_time_rational = 3,
        on_click_fnc = function()
            msg_send("view_reset", map, {})
        end,
    },
    marker(1),
    marker(2),
    marker(3),
    {
        kind = "sprite", name = "maproom_exit", active = false, pointer_id = 5,
        tooltip_str_id = "maproom_exit_tip",
        sprites = { { filename = "scenes/items_demo/way_on.png", x_rational = 966, y_rational = 560 } },
        on_click_fnc = function() jump("observatory") end,
    },

    on_load_fnc = function()
        for index, place in ipairs(maproom_places) do
            msg_send("map_area_add", map, { area = place })
            msg_send("map_area_enable", map, { a_idx = index, enable_cmd = true })
            msg_send("link_object_ext", map, { obj = "marker_" .. place.name,
                                               x = place.x + place.w / 2,
                                               y = place.y + place.h / 2 })
        end
        msg_send("map_check_pending_trip", map, {})
    end,
}
