-- The glyphex puzzle: four glyph parts to arrange inside the frame without overlaps. The parts
-- start beside the frame (dimmed: outside). Places inside the frame that solve it: part_1
-- (412, 234), part_2 (612, 234), part_3 (412, 434), part_4 (612, 434). Dropping part_4 at
-- (452, 434) overlaps part_3: both read back dimmed until one moves on. Solved, the frame
-- lights up (its second picture) and the way on to the library (900, 560) opens. The skip puts
-- every part in its place. The parts on the right wait left of where the skip button slides out.
--
-- The frame is drawn over the parts and is see-through; it takes no clicks, so the part under
-- the pointer is the one picked up.

-- The parts are draggables: pressed and moved they follow the pointer until the button comes
-- up; clicked they are picked up and the next click puts them down. A part put down moves by
-- the way the pointer went since it was picked up, kept above the inventory bar. Where the
-- parts lie is saved with the scene (their positions), the puzzle's being solved with the
-- frame and in the game variables; `glyphex_grab` holds only where each part was taken, for
-- the drag under way, and is made anew with the scene.
glyphex_grab = {}

local function glyphex_place(name, x, y)
    local grab = glyphex_grab[name] or { dx = 0, dy = 0 }
    -- Scripts have no math library.
    local below = y + grab.dy
    if below > 600 then
        below = 600
    end
    msg_send("pos_set", name, { x = x + grab.dx, y = below })
end

local function part(number, x, y, poly)
    return {
        kind = "draggable", name = "part_" .. number, active = true, pointer_id = 6,
        sprites = { {
            filename = "scenes/glyphex/part_" .. number .. ".png", x_rational = x, y_rational = y,
            poly = poly,
        } },
        on_drag_begin_fnc = function()
            local me = whoami()
            local info = {}
            msg_send("on_drag_begin_info", "", { info = info })
            glyphex_grab[me] = { dx = tonumber(msg_send("x?", me, {})) - (info.x or 0),
                                 dy = tonumber(msg_send("y?", me, {})) - (info.y or 0) }
            msg_send("on_drag_begin_return_obj", "", { obj = me })
        end,
        -- Put down anywhere but on another part.
        on_drag_leave_fnc = function()
            local info = {}
            msg_send("on_drag_leave_info", "", { info = info })
            glyphex_place(info.obj or whoami(), mouse_x(), mouse_y())
        end,
        -- Put down on this part: the other part lands there all the same (and overlaps).
        on_drag_end_fnc = function()
            local info = {}
            msg_send("on_drag_end_info", "", { info = info })
            if info.obj then
                glyphex_place(info.obj, info.x, info.y)
            end
        end,
    }
end

local function point(x, y)
    return { x_rational = x, y_rational = y }
end

-- A part's outline is its whole picture (120 x 120 around its middle): the player takes a part
-- wherever it is drawn, and two parts overlap exactly where their pictures do.
local function part_outline()
    return { point(-60, -60), point(60, -60), point(60, 60), point(-60, 60) }
end

level = {
    -- The ground under the puzzle. Its outline is a single point, so no drag begins on it.
    {
        kind = "sprite", name = "glyphex_ground", active = true, pointer_id = 2,
        sprites = { {
            filename = "scenes/glyphex/ground.png", x_rational = 512, y_rational = 384,
            poly = { point(0, 0), point(0, 0), point(0, 0) },
        } },
    },
    part(1, 130, 160, part_outline()),
    part(2, 130, 400, part_outline()),
    part(3, 800, 160, part_outline()),
    part(4, 800, 400, part_outline()),
    {
        kind = "glyphex", name = "glyphex_frame", active = true, pointer_id = 2,
        part_objects_objlst = "part_1 part_2 part_3 part_4",
        colliding_alpha_rational = 0.4,
        sprites = { { filename = "scenes/glyphex/frame.png", x_rational = 512, y_rational = 334 },
                    { filename = "scenes/glyphex/frame_solved.png",
                      x_rational = 512, y_rational = 334 } },
        -- Solved by hand, nothing is left to skip.
        on_solve_fnc = function()
            glyphex_solve_part(1)
            hint_done("solve_glyphex")
            msg_send("set_sprite", "glyphex_frame", { n = 2 })
            msg_send("activate", "glyphex_way_on", { activate = true })
            debug_message("glyphex: solved")
            skip_unset()
        end,
    },
    {
        kind = "sprite", name = "glyphex_way_on", active = false, pointer_id = 5,
        tooltip_str_id = "glyphex_way_on_tip",
        sprites = { { filename = "scenes/items_demo/way_on.png", x_rational = 900, y_rational = 560 } },
        on_click_fnc = function() jump("library") end,
    },
}

-- The game variables, the hint tasks and the skip button (kept apart from the puzzle above).
-- Entering marks the house explored and, while the puzzle is unsolved, arms the skip; skipping
-- puts the parts in their places, so the puzzle solves itself at the next frame as if the
-- player had.
local glyphex_places = { { 412, 234 }, { 612, 234 }, { 412, 434 }, { 612, 434 } }
function glyphex_skip()
    for number, place in ipairs(glyphex_places) do
        msg_send("pos_set", "part_" .. number, { x = place[1], y = place[2] })
    end
    glyphex_solve_part(1)
    hint_done("solve_glyphex")
    msg_send("set_sprite", "glyphex_frame", { n = 2 })
    msg_send("activate", "glyphex_way_on", { activate = true })
    debug_message("glyphex skipped")
    if debug_score_record then
        debug_score_record()
    end
end
level.on_enter_fnc = function()
    visit_place("glyphex")
    glyphex_enable_part(1)
    hint_done("explore_house")
    if glyphex_is_solved_part(1) then
        msg_send("activate", "glyphex_way_on", { activate = true })
    else
        skip_set_w_table({ f = "glyphex_skip", t = 1 })
    end
end
-- The parts are made the scene's draggables, and the frame over them let go of clicks, on every
-- load, not on entering: a resumed game shows the scene without on_enter, and a game saved
-- before the scene kept its draggables' names has them from here.
level.on_load_fnc = function()
    glyphex_grab = {}
    msg_send("clickable_set", "glyphex_frame", { clickable = false })
    for number = 1, #glyphex_places do
        add_drag_on("part_" .. number)
    end
end
