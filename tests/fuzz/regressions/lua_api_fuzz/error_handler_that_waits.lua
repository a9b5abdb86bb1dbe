-- Error handlers that wait, handed errors where natives hold their objects: a command of the
-- message loop, a text run into the waiting loop, a text that does not compile. Each wait is
-- refused and the error is logged, so nothing is paused inside a handler over a world that is
-- torn down while the script waits. The handlers are set inside the coroutine, as a new one
-- writes the built-ins again.
return function()
    _ALERT = function() WaitForMessage(nil, true) coroutine.yield() end
    LuaErrorMessage = _ALERT
    table.insert(gCommandQueue, function()
        msg_send("alpha_set", "hero", { a = 0.5 })
        error('command raised after a send')
    end)
    WaitForMessage()
    print(pcall(coroutine.yield))
    while true do WaitForMessage() end
end
--step
error('a text raised while the loop waits')
--step
x = = 1
