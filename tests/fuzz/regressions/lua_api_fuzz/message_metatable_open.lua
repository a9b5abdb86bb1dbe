-- The message metatable is shared: a script must not be able to take its finalizer away.
for i = 1, 3 do
    pcall(function() getmetatable(CreateNamedMessage(1, "m")).__gc = nil end)
    pcall(function() setmetatable(CreateNamedMessage(1, "m"), nil) end)
end
collectgarbage()
