-- The peer's window: the size, vsync and sampling our frames benchmark draws with.
function love.conf(t)
    t.identity = nil
    t.window.title = "peer frames"
    t.window.width = 1024
    t.window.height = 768
    t.window.vsync = 0
    t.window.msaa = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
