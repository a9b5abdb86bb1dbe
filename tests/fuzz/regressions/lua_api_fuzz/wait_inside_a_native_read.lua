-- Waits inside the reads of natives that hold their objects across them: a message's arguments
-- (msg_send, run from the command queue) and a window description (GenericCreate). Each wait is
-- refused, so nothing native is paused over a world that is torn down while the script waits.
table.insert(gCommandQueue, function()
    msg_send("alpha_set", "hero", setmetatable({}, {
        __index = function() for i = 1, 2 do WaitForMessage() end end,
    }))
end)
return function()
    GenericCreate(setmetatable({ name = "g" }, { __index = function() WaitForMessage() end }))
    print(pcall(coroutine.yield))
    while true do WaitForMessage() end
end
