-- A state at its limit whose globals, string table and package.loaded are guarded, the slots of
-- some built-ins emptied: every continuation writes the built-ins again in the room kept beyond
-- the limit, and none of the script's code may run there to take that room for the script. Each
-- part runs under the time limit, so the state fills over several.
held = {}
function fill(first, doublings)
    pcall(function()
        while true do
            local s = #held .. string.rep(first, 60)
            for i = 1, doublings do s = s .. s end
            held[#held + 1] = s
        end
    end)
end
--step
fill("x", 18)
--step
fill("x", 18)
--step
fill("x", 18)
--step
fill("x", 18)
--step
fill("x", 18)
--step
fill("x", 18)
--step
fill("x", 18)
--step
fill("x", 18)
--step
fill("y", 10)
--step
fill("y", 10)
--step
calls = 0
local function grab(t, k, v)
    calls = calls + 1
    for i = 1, 32 do held[#held + 1] = #held .. string.rep("z", 2^15) end
    rawset(t, k, v)
end
local guard = { __newindex = grab, __index = function(t, k) grab(t, k, nil) end }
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
