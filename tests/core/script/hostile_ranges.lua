-- Library calls given ranges, counts, widths and precisions far outside anything a script
-- means, and patterns deeper or slower than any a script means. Each runs under pcall and must
-- raise an error that the pcall catches or give the sound result, and the state must go on
-- afterwards. Some of Lua's own checks rely on an int subtraction wrapping (unpack counts its
-- results as e - i + 1 and refuses a count that is not positive): an optimiser that may assume
-- signed arithmetic never overflows drops such a check, and the call then pushes values until
-- the process dies, past every pcall. The pattern matcher recursed in C once per repeated item,
-- past the end of the C stack, and its backtracking had no end a player would wait for.
--
-- Run as a chunk, it returns the failed cases' lines, empty when every case held. The script
-- tests run it in the sanitized build, and a program built with the Release program's
-- optimisation runs it on a Lua compiled the same way.
local largest, smallest = 2 ^ 31 - 1, -2 ^ 31

local function count(...)
  return select("#", ...)
end

-- A subject and a pattern that recurses once per item, far past any stack: 3e5 "a*".
local deep_subject, deep_pattern = string.rep("a", 3e5), string.rep("a*", 3e5)
-- Each "a?" doubles the ways a match of forty a's and a "b" can fail.
local backtracking_subject = string.rep("a", 40)
local backtracking_pattern = string.rep("a?", 40) .. "b"
-- More values than pcall's own room holds at its call.
local thirty = {}
for i = 1, 30 do
  thirty[i] = i
end

-- Each case: a name, the call, and either `raises` (a pattern its error message holds) or
-- `gives` (its one result).
local cases = {
  {"unpack over the whole int range", function() return unpack({}, -2e9, 2e9) end,
   raises = "too many results"},
  {"unpack from the smallest int to the largest", function() return unpack({}, smallest, largest) end,
   raises = "too many results"},
  {"unpack of more values than a stack holds", function() return unpack({}, 1, largest) end,
   raises = "too many results"},
  {"unpack of the largest int alone", function() return count(unpack({}, largest, largest)) end,
   gives = 1},
  {"unpack of a reversed range", function() return count(unpack({}, largest, smallest)) end,
   gives = 0},
  {"select from the smallest int", function() return select(smallest, 1, 2) end,
   raises = "index out of range"},
  {"select from the largest int", function() return count(select(largest, 1, 2)) end,
   gives = 0},
  {"string.sub over the whole int range", function() return string.sub("abc", smallest, largest) end,
   gives = "abc"},
  {"string.sub of a reversed range", function() return string.sub("abc", largest, smallest) end,
   gives = ""},
  {"string.sub far outside any integer", function() return type(string.sub("abc", -1e300, 1e300)) end,
   gives = "string"},
  {"string.byte over the whole int range", function() return count(string.byte("abc", smallest, largest)) end,
   gives = 3},
  {"string.format with a huge width", function() return string.format("%99999d", 1) end,
   raises = "invalid format"},
  {"string.format with a huge precision", function() return string.format("%.99999f", 1) end,
   raises = "invalid format"},
  {"string.format with a huge width and precision of text", function() return string.format("%99999.99999s", "x") end,
   raises = "invalid format"},
  {"string.format at the widest width and precision", function() return #string.format("%99.99f", -1e308) end,
   gives = 410},
  {"string.format of an integer far outside any", function() return type(string.format("%d", 1e300)) end,
   gives = "string"},
  {"string.format of a character far outside any", function() return type(string.format("%c", -1e300)) end,
   gives = "string"},
  {"string.rep the smallest int times", function() return string.rep("x", smallest) end,
   gives = ""},
  {"string.rep a count far below any integer", function() return string.rep("x", -1e300) end,
   gives = ""},
  {"table.concat from the smallest int to the largest", function() return table.concat({}, "", smallest, largest) end,
   raises = "invalid value"},
  {"table.concat of the two largest ints", function() return table.concat({[largest - 1] = "a", [largest] = "b"}, ",", largest - 1, largest) end,
   gives = "a,b"},
  {"table.concat of a reversed range", function() return table.concat({}, ",", largest, smallest) end,
   gives = ""},
  {"string.match of a pattern deeper than any stack", function() return string.match(deep_subject, deep_pattern) end,
   raises = "pattern too complex"},
  {"string.find of a pattern deeper than any stack", function() return string.find(deep_subject, deep_pattern) end,
   raises = "pattern too complex"},
  {"string.gsub of a pattern deeper than any stack", function() return string.gsub(deep_subject, deep_pattern, "") end,
   raises = "pattern too complex"},
  {"string.gmatch of a pattern deeper than any stack", function() return string.gmatch(deep_subject, deep_pattern)() end,
   raises = "pattern too complex"},
  {"string.find of the deepest pattern the matcher takes", function() return select(2, string.find(deep_subject, string.rep("a?", 199))) end,
   gives = 199},
  {"string.find of a pattern that backtracks for days", function() return string.find(backtracking_subject, backtracking_pattern) end,
   raises = "pattern match takes too many steps"},
  {"string.gsub of a pattern that backtracks for days", function() return string.gsub(backtracking_subject, backtracking_pattern, "") end,
   raises = "pattern match takes too many steps"},
  {"string.find of unbalanced brackets from every place", function() return string.find(string.rep("(", 1e5), "%b()") end,
   raises = "pattern match takes too many steps"},
  {"table.insert at the smallest int", function() return table.insert({}, smallest, 1) end,
   raises = "position out of bounds"},
  {"table.insert before the first place", function() return table.insert({1, 2, 3}, 0, "x") end,
   raises = "position out of bounds"},
  {"table.insert at the largest int", function() return table.insert({}, largest, 1) end,
   raises = "position out of bounds"},
  {"table.insert at the front and the end", function()
     local t = {"b"}
     table.insert(t, 1, "a")
     table.insert(t, 3, "c")
     table.insert(t, "d")
     return table.concat(t)
   end,
   gives = "abcd"},
  {"string.rep of the empty text the largest int times", function() return string.rep("", largest) end,
   gives = ""},
  {"pcall of more results than its room", function() return count(pcall(unpack, thirty)) end,
   gives = 31},
  {"xpcall of more results than its room", function() return count(xpcall(function() return unpack(thirty) end, print)) end,
   gives = 31},
  {"pcall of the most results unpack gives", function() return count(pcall(unpack, {}, 1, 7997)) end,
   gives = 7998},
}

local failures = {}
for _, case in ipairs(cases) do
  local name, call = case[1], case[2]
  local ok, result = pcall(call)
  if case.raises then
    if ok then
      failures[#failures + 1] = name .. ": gave " .. tostring(result) .. ", not an error"
    elseif not string.find(tostring(result), case.raises, 1, true) then
      failures[#failures + 1] = name .. ": raised " .. tostring(result)
    end
  elseif not ok then
    failures[#failures + 1] = name .. ": raised " .. tostring(result)
  elseif result ~= case.gives then
    failures[#failures + 1] = name .. ": gave " .. tostring(result) .. ", not " .. tostring(case.gives)
  end
end

-- The state goes on: the same functions still work on ordinary arguments.
if count(unpack({1, 2, 3})) ~= 3 or string.rep("ab", 3) ~= "ababab" or
    table.concat({"a", "b"}, ",") ~= "a,b" or string.format("%5.1f", 2.25) ~= "  2.2" or
    string.match("knot 12", "(%d+)$") ~= "12" or string.gsub("a b", "%a", "x") ~= "x x" then
  failures[#failures + 1] = "the state did not go on after the cases"
end
return table.concat(failures, "\n")
