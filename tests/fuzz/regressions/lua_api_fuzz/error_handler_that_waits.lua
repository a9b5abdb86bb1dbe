-- Error handlers that wait, handed errors by natives with their objects in hand: a command of
-- the message loop, a text run into the waiting loop, a text that does not compile, and the
-- script's coroutine at its base. Each wait is refused and the error is logged, so nothing is
-- paused inside a handler over a world that is torn down while the script waits.
_ALERT = function() for i = 1, 2 do WaitForMessage() end end
LuaErrorMessage = _ALERT
table.insert(gCommandQueue, function() error('queued command raised') end)
return function()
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
--step
_ALERT = function() coroutine.yield() end
error('a text raised with a handler that yields')
