-- A script that guards its globals, the string table and package.loaded, with the slots of some
-- built-ins emptied (and kept empty: the guard stores nothing). Every continuation writes the
-- built-ins again in the room kept beyond the state's limit, with raw sets: none of the guard's
-- code may run there, where what it makes would be the framework's and could take all that room
-- from a state at its limit.
held, calls = {}, 0
local function grab()
    calls = calls + 1
    for i = 1, 32 do held[#held + 1] = #held .. string.rep("z", 2^10) end
end
local guard = { __newindex = grab, __index = grab }
_VERSION, tostring, string.len, package.loaded.table = nil, nil, nil, nil
setmetatable(_G, guard)
setmetatable(string, guard)
setmetatable(package.loaded, guard)
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
return function() end
--step
assert(rawget(_G, 'calls') == 0 and rawget(_G, 'tostring') ~= nil)
