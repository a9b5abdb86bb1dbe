-- The peer's window: the size our program opens at, vsync off, sound on as in a plain game.
function love.conf(t)
    t.identity = nil
    t.window.title = "peer first frame"
    t.window.width = 1024
    t.window.height = 768
    t.window.vsync = 0
    t.window.msaa = 0
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
end
