-- A strict-globals guard while the script's coroutine waits for a message: the message that
-- arrives is stored in a global by native code.
return function()
    setmetatable(_G, {
        __index = function(_, k) error("undeclared global " .. tostring(k), 2) end,
        __newindex = function(_, k) error("assignment to undeclared global " .. tostring(k), 2) end,
    })
    while true do
        WaitForMessage()
    end
end
