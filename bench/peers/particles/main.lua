-- The work of bench/particles.cpp done by LÖVE's ParticleSystem: 10,000 live particles of a
-- 32 x 32 sprite spread over the screen, falling under gravity 98 while their colour fades
-- from white towards (1, 0.5, 0, 0) over 100 seconds, updated with 16 ms steps and drawn.
-- Runs for the given seconds (default 3) after 30 warm-up frames and prints one JSON line:
-- update and submission (love.graphics.draw of the system) apart, and the whole frame, in
-- milliseconds per frame.
--   love bench/peers/particles [SECONDS]
local seconds
local system

local function setUp()
    local data = love.image.newImageData(32, 32)
    for y = 0, 31 do
        for x = 0, 31 do
            local dx, dy = x - 16, y - 16
            data:setPixel(x, y, 1, 1, 1, math.max(0, 255 - (dx * dx + dy * dy)) / 255)
        end
    end
    local image = love.graphics.newImage(data)
    system = love.graphics.newParticleSystem(image, 10000)
    system:setParticleLifetime(100, 100)
    system:setEmissionArea("uniform", 512, 384)
    system:setPosition(512, 384)
    -- Our velocities lie in (-50..50, -100..0): upwards within a quarter turn, up to 111.
    system:setDirection(-math.pi / 2)
    system:setSpread(math.pi / 2)
    system:setSpeed(0, 111)
    system:setLinearAcceleration(0, 98, 0, 98)
    system:setColors(1, 1, 1, 1, 1, 0.5, 0, 0)
    system:emit(10000)
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    seconds = tonumber(args[1]) or 3
    setUp()
    love.graphics.setBlendMode("alpha")
    local frames, warm = 0, 30
    local update, submit, wall0 = 0, 0, 0
    local clock = love.timer.getTime
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        local t0 = clock()
        system:update(0.016)
        local t1 = clock()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        local t2 = clock()
        love.graphics.draw(system)
        love.graphics.flushBatch()
        local t3 = clock()
        love.graphics.present()
        frames = frames + 1
        if frames > warm then
            update = update + (t1 - t0)
            submit = submit + (t3 - t2)
        elseif frames == warm then
            wall0 = clock()
        end
        local measured = frames - warm
        if measured > 0 and clock() - wall0 >= seconds then
            print(string.format(
                '{"update_ms": %.4f, "submit_ms": %.4f, "frame_ms": %.4f, "particles": %d}',
                update / measured * 1000, submit / measured * 1000,
                (clock() - wall0) / measured * 1000, system:getCount()))
            return 0
        end
    end
end
