-- The frames of bench/frames.cpp drawn by LÖVE: "empty", "sprites N" or "text N", those of
-- bench/frame_entities.cpp: "animations N", and of bench/nine_slice.cpp: "nine_slice" (its
-- count is ignored), run for the given seconds after 30 warm-up frames.
-- Prints one JSON line: wall, main-thread CPU and process CPU time per frame in milliseconds,
-- the submission (the draws and the flush of their batch: wall time and the main thread's CPU
-- time) per frame, and draw calls per frame.
local kind, count, seconds

local function paragraph(length)
    local words = "The quick brown fox jumps over the lazy dog while <b>bold</b> and <i>slanted</i> " ..
        "words, numbers like 1,234.56 and punctuation (!?;:) keep the glyph mix honest. "
    local text = ""
    while #text < length do text = text .. words end
    text = text:sub(1, length)
    -- LÖVE draws no markup: the tags go, their text stays.
    return (text:gsub("<[^>]*>", ""):gsub("<[^>]*$", ""))
end

-- The main thread's CPU seconds, from its /proc entry (utime and stime in clock ticks).
local function threadCpu()
    local stat = io.open("/proc/self/stat"):read("*a")
    local pid = stat:match("^(%d+)")
    local own = io.open("/proc/self/task/" .. pid .. "/stat"):read("*a")
    local fields = {}
    for f in own:match("%) (.*)"):gmatch("%S+") do fields[#fields + 1] = f end
    return (tonumber(fields[12]) + tonumber(fields[13])) / 100
end

-- The main thread's CPU seconds at nanosecond resolution (its schedstat's run time), for spans
-- shorter than a clock tick.
local function threadRun()
    local stat = io.open("/proc/self/stat"):read("*a")
    local pid = stat:match("^(%d+)")
    local file = io.open("/proc/self/task/" .. pid .. "/schedstat")
    local run = tonumber(file:read("*a"):match("^(%d+)"))
    file:close()
    return run / 1e9
end

-- The process's minor page faults so far (field 10 of /proc/self/stat).
local function pageFaults()
    local stat = io.open("/proc/self/stat"):read("*a")
    local fields = {}
    for f in stat:match("%) (.*)"):gmatch("%S+") do fields[#fields + 1] = f end
    return tonumber(fields[8])
end

-- The 32 x 32 sprite whose alpha falls off from the centre (bench/scenes.h), in one colour,
-- sampled without filtering.
local function softImage(r, g, b)
    local data = love.image.newImageData(32, 32)
    for y = 0, 31 do
        for x = 0, 31 do
            local dx, dy = x - 16, y - 16
            local a = math.max(0, 255 - (dx * dx + dy * dy))
            data:setPixel(x, y, r / 255, g / 255, b / 255, a / 255)
        end
    end
    local image = love.graphics.newImage(data)
    image:setFilter("nearest", "nearest")
    return image
end

-- The top-left corners of `count` sprites: Park-Miller, as bench/scenes.h computes it.
local function positions()
    local seed, xs, ys = 12345, {}, {}
    for i = 1, count do
        seed = seed * 16807 % 2147483647
        xs[i] = seed % (1024 - 32)
        seed = seed * 16807 % 2147483647
        ys[i] = seed % (768 - 32)
    end
    return xs, ys
end

local draw

-- An 800 x 600 frame in the middle of the screen from nine 32 x 32 pieces (the soft sprite in
-- nine colours, in the order top-left, top, top-right, left, centre, right, bottom-left,
-- bottom, bottom-right): the centre tiled from 15 pixels inside the frame, the last column and
-- row cut to the area; the edges stretched from their first 31 pixels between the corners
-- over it; the corners. 458 quads, as bench/nine_slice.cpp draws them.
local function nineSlice()
    local colours = { 0x80C0FF, 0xFFC080, 0x80FFC0, 0xC080FF, 0xC0C0C0, 0xFF8080, 0x80FF80,
                      0x8080FF, 0xFFFF80 }
    local pieces = {}
    for i, rgb in ipairs(colours) do
        pieces[i] = softImage(math.floor(rgb / 65536), math.floor(rgb / 256) % 256, rgb % 256)
    end
    local x, y, w, h, side, inset = 112, 84, 800, 600, 32, 15
    local cw, ch = w - 2 * side, h - 2 * side
    local areaW, areaH = w - 2 * inset, h - 2 * inset
    local columns, rows = math.ceil(areaW / side), math.ceil(areaH / side)
    local newQuad, drawImage = love.graphics.newQuad, love.graphics.draw
    local whole = newQuad(0, 0, side, side, side, side)
    local tiles = {}
    for i = 0, rows - 1 do
        for j = 0, columns - 1 do
            local quad = whole
            if i == rows - 1 or j == columns - 1 then
                quad = newQuad(0, 0, math.min(areaW - j * side, side),
                               math.min(areaH - i * side, side), side, side)
            end
            tiles[#tiles + 1] = { quad, x + inset + j * side, y + inset + i * side }
        end
    end
    local across = newQuad(0, 0, side - 1, side, side, side)
    local down = newQuad(0, 0, side, side - 1, side, side)
    return function()
        local centre = pieces[5]
        for _, tile in ipairs(tiles) do drawImage(centre, tile[1], tile[2], tile[3]) end
        drawImage(pieces[2], across, x + side, y, 0, cw / (side - 1), 1)
        drawImage(pieces[8], across, x + side, y + h - side, 0, cw / (side - 1), 1)
        drawImage(pieces[4], down, x, y + side, 0, 1, ch / (side - 1))
        drawImage(pieces[6], down, x + w - side, y + side, 0, 1, ch / (side - 1))
        drawImage(pieces[1], x, y)
        drawImage(pieces[3], x + w - side, y)
        drawImage(pieces[7], x, y + h - side)
        drawImage(pieces[9], x + w - side, y + h - side)
    end
end

local function setUp()
    if kind == "sprites" then
        local image = softImage(0x80, 0xC0, 0xFF)
        local xs, ys = positions()
        draw = function()
            for i = 1, count do love.graphics.draw(image, xs[i], ys[i]) end
        end
    elseif kind == "animations" then
        -- N animations of four frames (the soft round alpha in four colours), each mixing two
        -- consecutive frames as bench/frame_entities.cpp's entities do: entity i (from 0)
        -- stands at step p = 1 + (i mod 200) div 100 with fraction f = (i mod 100) / 100, and
        -- draws the previous frame fading out under the current one (f <= 0.5) or the current
        -- one under the next fading in.
        local images = { softImage(0x80, 0xC0, 0xFF), softImage(0xFF, 0xC0, 0x80),
                         softImage(0x80, 0xFF, 0xC0), softImage(0xC0, 0x80, 0xFF) }
        local xs, ys = positions()
        draw = function()
            local setColor, drawImage = love.graphics.setColor, love.graphics.draw
            for i = 0, count - 1 do
                local p = 1 + math.floor((i % 200) / 100)
                local f = (i % 100) / 100
                local x, y = xs[i + 1], ys[i + 1]
                if f <= 0.5 then
                    setColor(1, 1, 1, 1 - (f + 0.5))
                    drawImage(images[p], x, y)
                    setColor(1, 1, 1, 1)
                    drawImage(images[p + 1], x, y)
                else
                    setColor(1, 1, 1, 1)
                    drawImage(images[p + 1], x, y)
                    setColor(1, 1, 1, f - 0.5)
                    drawImage(images[p + 2], x, y)
                end
            end
        end
    elseif kind == "nine_slice" then
        draw = nineSlice()
    elseif kind == "text" then
        -- LÖVE's own file system sees only the game's folder: the font comes in as data.
        local path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
        local file = assert(io.open(path, "rb"))
        local bytes = file:read("*a")
        file:close()
        local font = love.graphics.newFont(love.filesystem.newFileData(bytes, "DejaVuSans.ttf"), 20)
        local text = paragraph(count)
        love.graphics.setFont(font)
        draw = function() love.graphics.printf(text, 10, 10, 1000) end
    else
        draw = function() end
    end
end

-- An error ends the run with the message on stderr; LÖVE's own error screen would wait for a
-- key that never comes in an offscreen window.
function love.errorhandler(message)
    io.stderr:write(debug.traceback(tostring(message), 2), "\n")
    os.exit(1)
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    kind, count, seconds = args[1] or "empty", tonumber(args[2]) or 0, tonumber(args[3]) or 2
    setUp()
    love.graphics.setBlendMode("alpha")
    local frames, warm, calls, submit, submitCpu = 0, 30, 0, 0, 0
    local wall0, process0, thread0, faults0
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        love.graphics.setColor(1, 1, 1, 1)
        local drawing, drawingCpu = love.timer.getTime(), threadRun()
        draw()
        love.graphics.flushBatch()
        if frames >= warm then
            submit = submit + love.timer.getTime() - drawing
            submitCpu = submitCpu + threadRun() - drawingCpu
        end
        if frames >= warm then calls = calls + love.graphics.getStats().drawcalls end
        love.graphics.present()
        frames = frames + 1
        if frames == warm then
            wall0, process0, thread0, faults0 = love.timer.getTime(), os.clock(), threadCpu(), pageFaults()
            calls, submit, submitCpu = 0, 0, 0
        elseif frames > warm and love.timer.getTime() - wall0 >= seconds then
            local n = frames - warm
            io.write(string.format(
                '{"wall_ms": %.4f, "thread_cpu_ms": %.4f, "process_cpu_ms": %.4f, "submit_ms": %.4f, "submit_cpu_ms": %.4f, "draw_calls": %.1f, "page_faults": %.1f, "frames": %d}\n',
                (love.timer.getTime() - wall0) * 1e3 / n, (threadCpu() - thread0) * 1e3 / n,
                (os.clock() - process0) * 1e3 / n, submit * 1e3 / n, submitCpu * 1e3 / n, calls / n, (pageFaults() - faults0) / n, n))
            io.flush()
            return 0
        end
    end
end
