-- The glyphex puzzle: four glyph parts to arrange inside the frame without overlaps. The parts
-- start beside the frame (dimmed: outside); each follows a simple drag. Places inside the frame
-- that solve it: part_1 (412, 234), part_2 (612, 234), part_3 (412, 434), part_4 (612, 434).
-- Dropping part_4 at (452, 434) overlaps part_3: both read back dimmed until one moves on.
-- Solved, the frame lights up (its second picture) and the way on to the library (900, 560)
-- opens. The parts on the right wait left of where the skip button slides out.
--
-- The parts come first after the ground: a drag goes to the first object under its start, and
-- the frame, drawn over them, is see-through.

-- Moves the dragged part by the gesture's offset from where the part was when it began.
glyphex_drag_start = {}
function glyphex_drag_part()
    local me = whoami()
    local info = {}
    msg_send("simple_drag_nfo", me, { tab = info })
    local start = glyphex_drag_start[me]
    if not start then
        start = { x = tonumber(msg_send("x?", me, {})), y = tonumber(msg_send("y?", me, {})) }
        glyphex_drag_start[me] = start
    end
    msg_send("pos_set", me, { x = start.x + (info.dx or 0), y = start.y + (info.dy or 0) })
    if info.finished then
        glyphex_drag_start[me] = nil
    end
end

local function part(number, x, y, poly)
    return {
        kind = "glyphex_part", name = "part_" .. number, active = true, pointer_id = 6,
        sprites = { {
            filename = "scenes/glyphex/part_" .. number .. ".png", x_rational = x, y_rational = y,
            poly = poly,
        } },
        on_simple_drag_fnc = glyphex_drag_part,
    }
end

local function point(x, y)
    return { x_rational = x, y_rational = y }
end

level = {
    -- The ground under the puzzle. Its outline is a single point, so no drag begins on it.
    {
        kind = "sprite", name = "glyphex_ground", active = true, pointer_id = 2,
        sprites = { {
            filename = "scenes/glyphex/ground.png", x_rational = 512, y_rational = 334,
            poly = { point(0, 0), point(0, 0), point(0, 0) },
        } },
    },
    part(1, 130, 160, { point(-60, -60), point(60, -60), point(-60, 60) }),
    part(2, 130, 400, { point(60, -60), point(60, 60), point(-60, 60) }),
    part(3, 800, 160, { point(-60, -60), point(60, -60), point(60, 60), point(-60, 60) }),
    part(4, 800, 400, { point(0, -60), point(60, 0), point(0, 60), point(-60, 0) }),
    {
        kind = "glyphex", name = "glyphex_frame", active = true, pointer_id = 2,
        part_objects_objlst = "part_1 part_2 part_3 part_4",
        colliding_alpha_rational = 0.4,
        sprites = { { filename = "scenes/glyphex/frame.png", x_rational = 512, y_rational = 334 },
                    { filename = "scenes/glyphex/frame_solved.png",
                      x_rational = 512, y_rational = 334 } },
        on_solve_fnc = function()
            glyphex_solve_part(1)
            hint_done("solve_glyphex")
            msg_send("set_sprite", "glyphex_frame", { n = 2 })
            msg_send("activate", "glyphex_way_on", { activate = true })
            debug_message("glyphex: solved")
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
-- Entering marks the house explored and arms the skip; skipping solves the puzzle's part.
function glyphex_skip()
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
    if glyphex_is_solved_part(1) then
        msg_send("activate", "glyphex_way_on", { activate = true })
    end
    glyphex_enable_part(1)
    hint_done("explore_house")
    skip_set_w_table({ f = "glyphex_skip", t = 1 })
end
