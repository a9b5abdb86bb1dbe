-- A strict-globals guard on _G: the script's own waits and the natives' global reads and
-- writes must keep working, or fail with a Lua error, never end the process.
setmetatable(_G, {
    __index = function(_, k) error("undeclared global " .. tostring(k), 2) end,
    __newindex = function(_, k) error("assignment to undeclared global " .. tostring(k), 2) end,
})
return function()
    WaitForMessage()
    WaitForMessage(100)
end
