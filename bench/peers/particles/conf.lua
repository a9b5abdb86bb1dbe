-- The peer's window: our particle benchmark's size, without vsync.
function love.conf(t)
    t.window.title = "peer particles"
    t.window.width, t.window.height = 1024, 768
    t.window.vsync = 0
end
