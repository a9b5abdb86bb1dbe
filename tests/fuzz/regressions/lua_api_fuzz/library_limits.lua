-- pcall and xpcall given more results than a native function starts with room for, a pattern
-- deeper than any stack, one that backtracks for days, an insert far below a table and the
-- empty text repeated the largest int times: each an error or an answer, on the main state
-- and on the script's coroutine alike.
local many = {}
for i = 1, 100 do many[i] = i end
local function hostile()
    pcall(unpack, many)
    xpcall(function() return unpack(many) end, print)
    pcall(string.match, string.rep("a", 3e5), string.rep("a*", 3e5))
    pcall(string.find, string.rep("a", 40), string.rep("a?", 40) .. "b")
    pcall(table.insert, {}, -2 ^ 31, 1)
    pcall(string.rep, "", 2 ^ 31 - 1)
end
hostile()
return function()
    hostile()
    coroutine.yield()
    hostile()
end
