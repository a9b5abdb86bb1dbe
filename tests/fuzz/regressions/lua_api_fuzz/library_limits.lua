-- pcall and xpcall given more results than a native function starts with room for, a pattern
-- deeper than any stack, one that backtracks for days, an insert far below a table, the
-- empty text repeated the largest int times, a class of 100,000 characters over as many, walks
-- over a table whose length is far past its 32 entries, a repeat of half a gigabyte, a
-- substitution repeating its match past the largest result and a gmatch loop whose steps
-- would each run long: each an error or an answer, on the main state and on the script's
-- coroutine alike.
local many = {}
for i = 1, 100 do many[i] = i end
local fields, key = {"1, 2, 3, 4"}, 5
for _ = 5, 32 do fields[#fields + 1] = "[" .. key .. "] = " .. key; key = key * 2 end
local doubling = loadstring("return {" .. table.concat(fields, ", ") .. "}")
local long_text, long_class = string.rep("b", 1e5), "[" .. string.rep("a", 1e5) .. "]"
local letter_runs = string.rep(string.rep("a", 2000) .. "= b ", 20)
local function hostile()
    pcall(unpack, many)
    xpcall(function() return unpack(many) end, print)
    pcall(string.match, string.rep("a", 3e5), string.rep("a*", 3e5))
    pcall(string.find, string.rep("a", 40), string.rep("a?", 40) .. "b")
    pcall(table.insert, {}, -2 ^ 31, 1)
    pcall(string.rep, "", 2 ^ 31 - 1)
    pcall(string.find, long_text, long_class .. "*")
    pcall(table.insert, doubling(), 1, 0)
    pcall(table.remove, doubling(), 1)
    pcall(table.sort, doubling(), rawequal)
    pcall(table.foreachi, doubling(), print)
    pcall(string.rep, "ab", 2 ^ 28)
    pcall(string.gsub, string.rep("a", 2 ^ 9), "a", string.rep("%0", 2 ^ 16))
    pcall(function() for _ in string.gmatch(letter_runs, "%w+%s") do end end)
end
hostile()
return function()
    hostile()
    coroutine.yield()
    hostile()
end
