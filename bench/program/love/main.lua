-- The peer's side of the program benchmark: launch to the first presented frame of an empty
-- game ("empty") or of one drawing a picture and a text ("picture PATH"). Like our program's
-- "first_frame" mark, the time stamp (the monotonic clock, in nanoseconds) is taken once the
-- first frame is presented and added to the file named by KS50_MARKS; then the game ends.
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } bench_timespec;
int clock_gettime(int clock, bench_timespec* now);
]]
local kClockMonotonic = 1

local function mark(name)
    local now = ffi.new("bench_timespec")
    ffi.C.clock_gettime(kClockMonotonic, now)
    local path = os.getenv("KS50_MARKS")
    if path and path ~= "" then
        local file = assert(io.open(path, "a"))
        file:write(string.format("%s %d%09d\n", name, tonumber(now.tv_sec), tonumber(now.tv_nsec)))
        file:close()
    end
end

local mode, picture, font

function love.load(args)
    mode = args[1] or "empty"
    if mode == "picture" then
        -- The picture comes from outside the game folder, so it is read as plain bytes.
        local file = assert(io.open(args[2], "rb"))
        local bytes = file:read("*a")
        file:close()
        picture = love.graphics.newImage(love.filesystem.newFileData(bytes, "picture.png"))
        font = love.graphics.newFont(20)
    end
end

function love.draw()
    if picture then
        love.graphics.draw(picture, 0, 0)
        love.graphics.setFont(font)
        love.graphics.print("Play", 480, 330)
    end
end

function love.run()
    love.load(love.arg.parseGameArguments(arg), arg)
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then
                return 0
            end
        end
        love.graphics.origin()
        love.graphics.clear(love.graphics.getBackgroundColor())
        love.draw()
        love.graphics.present()
        mark("first_frame")
        return 0
    end
end
