-- The atelier: a jigsaw of 4 x 3 pieces on the left, an untangle puzzle of five knots on the
-- right. Both puzzles' rules are here; the objects only draw and report.
--
-- The jigsaw: the picture's place is the board (480 x 360, top left at 60, 70; cells of 120,
-- piece n of row r and column c, n = 4r + c + 1, belongs at 120 + 120c, 130 + 120r). The
-- pieces wait on the tray below at half size, in the slots of `atelier_tray` (six a row, the
-- first at 67, 510, the next 93 px on; the second row at 610). A drag that begins on a waiting
-- piece carries it full size (the piece object shows it under the pointer); dropped in its own
-- cell it stays, anywhere else it goes back to the tray. The last piece placed shows the sign
-- at 300, 30, and the board's tooltip goes: nothing is left to drag. While a piece is carried
-- the board has no tooltip either.
--
-- The untangle puzzle: five knots joined by seven threads (a ring 1-2-3-4-5 and the chords
-- 1-3, 1-4), drawn red where they cross; each knot follows a simple drag inside the paper
-- (598..878 x 50..610, left of the pause, hint and skip buttons, which sit at x 896 and on).
-- The knots start on a pentagram, so the ring crosses itself five times. One solution: knot 1
-- at (738, 180), then 2 to 5 round an oval at (847, 291), (806, 469), (670, 469), (629, 291).
-- When nothing crosses the sign at 738, 30 shows. With both puzzles solved the door (960, 560)
-- opens on to the map room.
--
-- What the player did is the player's and goes with the saved game, so it lives in the scene's
-- objects, whose changes are saved with the scene: the placed pieces in the jigsaw's free text
-- (their numbers, "1 5 12"), the knots where they stand, each puzzle's being solved in its
-- sign's activity. A new game or another player's loads the scene as declared here. The Lua
-- table `atelier` holds only what a drag needs while it lasts, made anew with the scene.

-- The game's Lua has no math library.
local function floor(x)
    return x - x % 1
end
local function abs(x)
    return x < 0 and -x or x
end
local function clamp(x, low, high)
    return x < low and low or (x > high and high or x)
end

-- Piece numbers in the order of the tray's slots.
atelier_tray = { 7, 2, 11, 5, 9, 1, 12, 4, 8, 3, 10, 6 }

local jigsaw = "atelier_jigsaw"
local piece_count = 12

-- The placed pieces as a set, read from the jigsaw's free text; numbers off the board are no
-- pieces.
local function placed_pieces()
    local placed = {}
    for number in string.gmatch(msg_send("free?", jigsaw, {}) or "", "%d+") do
        local piece = tonumber(number)
        if piece >= 1 and piece <= piece_count then
            placed[piece] = true
        end
    end
    return placed
end

local function placed_store(placed)
    local numbers = {}
    for piece = 1, piece_count do
        if placed[piece] then
            numbers[#numbers + 1] = piece
        end
    end
    msg_send("free_set", jigsaw, { free = table.concat(numbers, " ") })
end

local function whole(placed)
    for piece = 1, piece_count do
        if not placed[piece] then
            return false
        end
    end
    return true
end

local function is_active(name)
    return msg_send("active?", name, {}) == "true"
end

-- The board's tooltip while no piece is carried: none once nothing is left to drag.
local function jigsaw_tooltip(placed)
    msg_send("tooltip_set", jigsaw, { id = whole(placed) and "" or "atelier_jigsaw_tip" })
end

local function tray_slot(slot)
    return 20 + 560 / 6 * ((slot - 1) % 6 + 0.5), 510 + 100 * floor((slot - 1) / 6)
end

local function cell_centre(piece)
    local column = (piece - 1) % 4
    local row = floor((piece - 1) / 4)
    return 120 + 120 * column, 130 + 120 * row
end

-- The piece whose cell holds the point; none off the board.
local function cell_at(x, y)
    local column = floor((x - 60) / 120)
    local row = floor((y - 70) / 120)
    if column < 0 or column > 3 or row < 0 or row > 2 then
        return nil
    end
    return row * 4 + column + 1
end

-- The waiting piece under the point.
local function tray_piece_at(x, y)
    local placed = placed_pieces()
    for slot, piece in ipairs(atelier_tray) do
        local sx, sy = tray_slot(slot)
        if not placed[piece] and abs(x - sx) <= 45 and abs(y - sy) <= 45 then
            return piece
        end
    end
    return nil
end

local function print_piece(piece, x, y, scale)
    msg_send("print_jigsaw_piece", jigsaw, { piece = piece, x = x, y = y, s = scale, a = 1 })
end

-- Every frame, under the board's lines: the placed pieces in their cells, the others on the
-- tray, but for the one being carried.
function atelier_jigsaw_print()
    local placed = placed_pieces()
    for piece = 1, piece_count do
        if placed[piece] then
            local x, y = cell_centre(piece)
            print_piece(piece, x, y, 1)
        end
    end
    for slot, piece in ipairs(atelier_tray) do
        if not placed[piece] and atelier.held ~= piece then
            local x, y = tray_slot(slot)
            print_piece(piece, x, y, 0.5)
        end
    end
end

function atelier_jigsaw_begin()
    local info = {}
    msg_send("on_drag_begin_info", jigsaw, { info = info })
    local piece = tray_piece_at(info.x or -1, info.y or -1)
    if piece then
        atelier.held = piece
        msg_send("tooltip_set", jigsaw, { id = "" })
        msg_send("jigsaw_set_piece", jigsaw, { piece = piece })
        msg_send("on_drag_begin_return_obj", jigsaw, { obj = "atelier_piece" })
    end
end

function atelier_jigsaw_end()
    local info = {}
    msg_send("on_drag_end_info", jigsaw, { info = info })
    local piece = atelier.held
    atelier.held = nil
    local placed = placed_pieces()
    if not piece or cell_at(info.x or -1, info.y or -1) ~= piece then
        jigsaw_tooltip(placed)
        msg_send("on_drag_end_return_obj", jigsaw, { obj = false })
        return
    end
    placed[piece] = true
    placed_store(placed)
    jigsaw_tooltip(placed)
    if not whole(placed) then
        return
    end
    msg_send("activate", "atelier_jigsaw_done", { activate = true })
    description("atelier_jigsaw_done")
    atelier_door_check()
end

function atelier_jigsaw_leave()
    atelier.held = nil
    jigsaw_tooltip(placed_pieces())
end

-- The untangle puzzle.
local graph = "atelier_graph"
atelier_knots = { { 738, 180 }, { 806, 469 }, { 629, 291 }, { 847, 291 }, { 670, 469 } }
atelier_threads = { { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 1 }, { 1, 3 }, { 1, 4 } }

-- The knots' points in the puzzle, from where the knots stand (a restored game moved them).
local function graph_build()
    for knot = 1, #atelier_knots do
        local name = "atelier_knot_" .. knot
        local x = tonumber(msg_send("x?", name, {}))
        local y = tonumber(msg_send("y?", name, {}))
        atelier.points[knot] = tonumber(msg_send("unc_point_add?", graph, { x = x, y = y }))
    end
    for _, thread in ipairs(atelier_threads) do
        msg_send("unc_connect?", graph,
                 { p1 = atelier.points[thread[1]], p2 = atelier.points[thread[2]] })
    end
end

-- A knot follows the drag from where it stood when the drag began, inside the paper.
function atelier_knot_drag()
    local me = whoami()
    local info = {}
    msg_send("simple_drag_nfo", me, { tab = info })
    local start = atelier.drag_start[me]
    if not start then
        start = { x = tonumber(msg_send("x?", me, {})), y = tonumber(msg_send("y?", me, {})) }
        atelier.drag_start[me] = start
    end
    local x = clamp(start.x + (info.dx or 0), 612, 864)
    local y = clamp(start.y + (info.dy or 0), 64, 596)
    msg_send("pos_set", me, { x = x, y = y })
    local knot = tonumber(string.match(me, "(%d+)$"))
    msg_send("unc_point_set", graph, { idx = atelier.points[knot], x = x, y = y })
    if info.finished then
        atelier.drag_start[me] = nil
    end
end

-- Every frame, after the puzzle's pass: the first frame without crossings solves it (a game
-- saved solved comes back with its sign on, and is not solved again).
function atelier_untangle_check()
    if is_active("atelier_untangle_done") or msg_send("unc_intersecting?", graph, {}) ~= "false" then
        return
    end
    msg_send("activate", "atelier_untangle_done", { activate = true })
    description("atelier_untangle_done")
    atelier_door_check()
end

-- The door opens once both puzzles are solved.
function atelier_door_check()
    if is_active("atelier_untangle_done") and whole(placed_pieces()) then
        msg_send("activate", "atelier_door", { activate = true })
    end
end

local function sprite(name, file, x, y, active)
    return {
        kind = "sprite", name = name, active = active ~= false, pointer_id = 2,
        sprites = { { filename = "scenes/atelier/" .. file, x_rational = x, y_rational = y } },
    }
end

-- A simple drag goes to the first object of the list under its start, and the knots are
-- drawn over the background and the paper, so they come later: those two take no pointer (an
-- outline of one point is never hit).
local function no_pointer(entry)
    local nowhere = { x_rational = 0, y_rational = 0 }
    entry.sprites[1].poly = { nowhere, nowhere, nowhere }
    return entry
end

local paper = no_pointer(sprite("atelier_paper", "paper.png", 738, 330))
paper.on_print_fnc = atelier_untangle_check

local function knot(number)
    local place = atelier_knots[number]
    return {
        kind = "sprite", name = "atelier_knot_" .. number, active = true, pointer_id = 6,
        tooltip_str_id = "atelier_dot_tip",
        sprites = { { filename = "scenes/atelier/dot.png",
                      x_rational = place[1], y_rational = place[2] } },
        on_simple_drag_fnc = atelier_knot_drag,
    }
end

level = {
    no_pointer(sprite("atelier_bg", "atelier_bg.png", 512, 384)),
    sprite("atelier_ghost", "ghost.png", 300, 250),
    sprite("atelier_tray", "tray.png", 300, 560),
    paper,
    {
        kind = "jigsaw", name = jigsaw, active = true, pointer_id = 6,
        tooltip_str_id = "atelier_jigsaw_tip",
        piece_base = "scenes/atelier/piece_", num_x = 4, num_y = 3,
        piece_obj_obj = "atelier_piece",
        sprites = { { filename = "scenes/atelier/board.png", x_rational = 300, y_rational = 360 } },
        on_print_fnc = atelier_jigsaw_print,
        on_drag_begin_fnc = atelier_jigsaw_begin,
        on_drag_end_fnc = atelier_jigsaw_end,
        on_drag_leave_fnc = atelier_jigsaw_leave,
    },
    sprite("atelier_jigsaw_done", "jigsaw_done.png", 300, 30, false),
    { kind = "unconnect", name = graph, active = true },
    knot(1), knot(2), knot(3), knot(4), knot(5),
    sprite("atelier_untangle_done", "untangle_done.png", 738, 30, false),
    {
        kind = "sprite", name = "atelier_door", active = false, pointer_id = 5,
        tooltip_str_id = "atelier_door_tip",
        sprites = { { filename = "scenes/items_demo/way_on.png", x_rational = 960, y_rational = 560 } },
        on_click_fnc = function() jump("maproom") end,
    },
    -- The piece under the pointer while one is carried: it draws only through the drag.
    { kind = "jigsaw_piece", name = "atelier_piece", active = false },

    on_load_fnc = function()
        atelier = { held = nil, points = {}, drag_start = {} }
        graph_build()
        local placed = placed_pieces()
        -- A game saved before the pieces were saved kept only the sign: a sign on says the
        -- picture was whole.
        if next(placed) == nil and is_active("atelier_jigsaw_done") then
            for piece = 1, piece_count do
                placed[piece] = true
            end
            placed_store(placed)
        end
        msg_send("activate", "atelier_jigsaw_done", { activate = whole(placed) })
        jigsaw_tooltip(placed)
        atelier_door_check()
        -- One of the scene's draggables from every load, not from entering: a resumed game
        -- shows the scene without on_enter, and a game saved before the scene kept its
        -- draggables' names has it from here.
        add_drag_on(jigsaw)
    end,
}
