-- Library calls given ranges, counts, widths and precisions far outside anything a script
-- means, and patterns deeper or slower than any a script means. Each runs under pcall and must
-- raise an error that the pcall catches or give the sound result, and the state must go on
-- afterwards. Some of Lua's own checks rely on an int subtraction wrapping (unpack counts its
-- results as e - i + 1 and refuses a count that is not positive): an optimiser that may assume
-- signed arithmetic never overflows drops such a check, and the call then pushes values until
-- the process dies, past every pcall. The pattern matcher recursed in C once per repeated item,
-- past the end of the C stack, and its backtracking had no end a player would wait for. The
-- libraries also did work that no limit counted, for seconds, minutes or hours: a long
-- character class read whole at every character, a plain text compared at each place of a
-- longer one, walks over a table's length where holes put the length far past its entries or
-- rebuild the table at each move, string.rep, string.gsub, string.format and table.concat
-- of gigabytes, quicksort on an order made to defeat it, a gmatch loop whose every step had a
-- budget of its own, a search from every place to the end of a text given time in proportion
-- to the text, captures looked past uncounted. Ordinary uses of the same functions, on long
-- texts and large tables (a long class over megabytes among them), sit beside those cases and
-- must still give their results.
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
-- A character class of 100,000 characters, read whole at each of as many characters.
local long_text, long_class = string.rep("b", 1e5), "[" .. string.rep("a", 1e5) .. "]"
-- A class of 65 characters and a text of 4 MiB of words and punctuation.
local class65 = "[" .. string.rep("q", 40) .. "abcdefghijklmnopqrstuvw]"
local words = string.rep("word; Qu", 2 ^ 19)
-- The largest text the library makes, and 64 references to it.
local largest_text = string.rep("a", 2 ^ 24)
local references = {}
for i = 1, 64 do
  references[i] = largest_text
end
-- A hundred runs of 2,000 letters and "= b ": a word and a space are looked for from each
-- letter to the run's end.
local letter_runs = string.rep(string.rep("a", 2000) .. "= b ", 100)

-- The count of what the iterator gives.
local function iterated(...)
  local n = 0
  for _ in string.gmatch(...) do
    n = n + 1
  end
  return n
end

-- 32 entries whose keys double from 5: the length, a border found by doubling, is 671,088,640.
local function doubling()
  local fields, key = {"1, 2, 3, 4"}, 5
  for _ = 5, 32 do
    fields[#fields + 1] = "[" .. key .. "] = " .. key
    key = key * 2
  end
  return loadstring("return {" .. table.concat(fields, ", ") .. "}")()
end

-- A hash part exactly full of names and of integer keys every third place (and doubling ones,
-- for a length far along but within the table's slots): each value moved into a hole makes a
-- key, and each key rebuilds the whole table.
local function full_of_holes()
  local fields, integers, key = {"1, 2, 3, 4"}, {}, 5
  while key <= 2 ^ 14 do
    integers[key] = true
    key = key * 2
  end
  for i = 5, 2 ^ 13, 3 do
    integers[i] = true
  end
  for i in pairs(integers) do
    fields[#fields + 1] = "[" .. i .. "] = " .. i
  end
  for i = #fields, 2 ^ 14 do
    fields[#fields + 1] = "k" .. i .. " = " .. i
  end
  return loadstring("return {" .. table.concat(fields, ", ") .. "}")()
end
local function with_nils(a, b)
  return (a or 0) < (b or 0)
end

-- An order on which quicksort with the median of three as its pivot makes n^2 / 4 comparisons:
-- each range's pivot is its second smallest value.
local function against_quicksort(n)
  local at, value, rank, low = {}, {}, 1, 1
  for i = 1, n do
    at[i] = i
  end
  while n - low >= 3 do
    local middle = (low + n - (low + n) % 2) / 2
    value[at[low]], value[at[middle]], rank = rank, rank + 1, rank + 2
    at[middle], at[n - 1] = at[n - 1], at[middle]
    at[n - 1], at[low + 1] = at[low + 1], at[n - 1]
    low = low + 2
  end
  for i = 1, n do
    if not value[i] then
      value[i], rank = rank, rank + 1
    end
  end
  return value
end

-- Whether t[1 .. n] holds numbers in order.
local function sorted(t, n)
  for i = 2, n do
    if not (t[i - 1] <= t[i]) then
      return false
    end
  end
  return #t == n
end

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
  {"string.find of a class of 100,000 characters over as many", function() return string.find(long_text, long_class) == nil end,
   gives = true},
  {"string.find of a long class repeated", function() return string.find(long_text, long_class .. "*c") == nil end,
   gives = true},
  {"string.find of a frontier of a long class", function() return string.find(long_text, "%f" .. long_class) == nil end,
   gives = true},
  {"string.gsub of a class of 65 characters over 4 MiB", function() return select(2, string.gsub(words, class65, "")) end,
   gives = 2621440},
  {"string.gsub of the class of 65 characters left out", function() return select(2, string.gsub(words:sub(1, 2 ^ 16), "[^" .. class65:sub(2), "")) end,
   gives = 24576},
  {"string.gsub of a frontier of the class of 65 characters", function() return select(2, string.gsub(words:sub(1, 2 ^ 16), "%f" .. class65, "")) end,
   gives = 8193},
  {"string.gmatch of the class of 65 characters repeated", function() return iterated(words:sub(1, 2 ^ 16), class65 .. "+") end,
   gives = 8193},
  {"string.find of the class of 65 characters repeated near the end of 4 MiB", function() return string.find(words, class65 .. "+;", 2 ^ 22 - 20) end,
   gives = 2 ^ 22 - 20},
  {"string.find of a search from every place to the end of the largest text", function() return string.find(largest_text, ".-b") end,
   raises = "pattern match takes too many steps"},
  {"string.find of thirty position captures from every place of a megabyte", function() return string.find(largest_text:sub(1, 2 ^ 20), string.rep("()", 30) .. "b") end,
   raises = "pattern match takes too many steps"},
  {"string.find of thirty position captures and a capture closed after them over a megabyte", function() return string.find(largest_text:sub(1, 2 ^ 20), string.rep("()", 30) .. "(a)b") end,
   raises = "pattern match takes too many steps"},
  {"string.find of a class over the largest text", function() return string.find(largest_text, "[%d%p]") == nil end,
   gives = true},
  {"string.gmatch of a word and a space over long runs of letters", function() return iterated(letter_runs, "%w+%s") end,
   raises = "pattern match takes too many steps"},
  {"string.gmatch stepped again after a refused step", function()
     local step = string.gmatch(letter_runs, "%w+%s")
     if pcall(function() for _ in step do end end) then
       return "not refused"
     end
     return step()
   end,
   raises = "pattern match takes too many steps"},
  {"string.gmatch of each of a million words", function() return iterated(string.rep("word, ", 1e6), "%a+") end,
   gives = 1e6},
  {"string.gsub of a long replacement of each character", function() return string.gsub(string.rep("a", 2 ^ 14), "a", string.rep("b", 2 ^ 15)) end,
   raises = "resulting string too large (more than 16777216 bytes)"},
  {"string.gsub of the whole match repeated in the replacement", function() return string.gsub(string.rep("a", 2 ^ 14), "a", string.rep("%0", 2 ^ 15)) end,
   raises = "resulting string too large"},
  {"string.gsub of an empty capture repeated in the replacement", function() return string.gsub(string.rep("a", 2 ^ 14), "(x*)", string.rep("%1", 2 ^ 15)) end,
   raises = "pattern match takes too many steps"},
  {"string.gsub of the largest result", function() return #string.gsub(string.rep("a", 2 ^ 10), "a", "%0" .. string.rep("b", 2 ^ 14 - 1)) end,
   gives = 2 ^ 24},
  {"string.gsub one byte past the largest result", function() return string.gsub(string.rep("a", 2 ^ 10) .. "c", "a", "%0" .. string.rep("b", 2 ^ 14 - 1)) end,
   raises = "resulting string too large"},
  {"string.gsub of a function's replacements past the largest result", function() return string.gsub(string.rep("a", 2 ^ 10), "a", function() return largest_text end) end,
   raises = "resulting string too large"},
  {"table.concat of 64 references to the largest text", function() return table.concat(references) end,
   raises = "resulting string too large (more than 16777216 bytes)"},
  {"table.concat of the largest result", function() return #table.concat({largest_text:sub(2), "b"}) end,
   gives = 2 ^ 24},
  {"table.concat of a separator one byte past the largest result", function() return table.concat({largest_text:sub(2), "b"}, ",") end,
   raises = "resulting string too large"},
  {"string.format of 64 references to the largest text", function() return string.format(string.rep("%s", 64), unpack(references)) end,
   raises = "resulting string too large (more than 16777216 bytes)"},
  {"string.format of the largest result", function() return #string.format("%s%s", largest_text:sub(3), "bc") end,
   gives = 2 ^ 24},
  {"string.format of a quoted text past the largest result", function() return string.format("%q", string.rep("\n", 2 ^ 23)) end,
   raises = "resulting string too large"},
  {"string.find of half a megabyte of text in a megabyte", function() return string.find(string.rep("a", 2 ^ 20) .. "b", string.rep("a", 2 ^ 19) .. "b", 1, true) end,
   gives = 2 ^ 19 + 1},
  {"string.gsub of a short class over a long text", function() return select(2, string.gsub(string.rep("word, ", 1e6), "[%w_]+", "x")) end,
   gives = 1e6},
  {"string.gsub of each of six million characters", function() return select(2, string.gsub(string.rep("a", 6e6), "a", "b")) end,
   gives = 6e6},
  {"string.gsub of three million words", function() return select(2, string.gsub(string.rep("ab ", 3e6), "%w+", "x")) end,
   gives = 3e6},
  {"table.insert at the front of a length far past its entries", function() return table.insert(doubling(), 1, 0) end,
   raises = "insert over 671088640 places of a table with 36 slots"},
  {"table.remove at the front of a length far past its entries", function() return table.remove(doubling(), 1) end,
   raises = "remove over 671088639 places of a table with"},
  {"table.sort of a length far past its entries", function() return table.sort(doubling(), rawequal) end,
   raises = "sort over 671088640 places of a table with"},
  {"table.foreachi of a length far past its entries", function() return table.foreachi(doubling(), function() end) end,
   raises = "foreachi over 671088640 places of a table with"},
  {"table.insert at the front of a full table of holes", function() return table.insert(full_of_holes(), 1, 0) end,
   raises = "insert takes too many steps"},
  {"table.remove at the front of a full table of holes", function() return table.remove(full_of_holes(), 1) end,
   raises = "remove takes too many steps"},
  {"table.sort of a full table of holes", function() return table.sort(full_of_holes(), with_nils) end,
   raises = "sort takes too many steps"},
  {"table.insert and table.remove at the front of a list and over its holes", function()
     local list, holes = {}, {1, nil, 3}
     for i = 1, 1e5 do
       list[i] = i
     end
     table.insert(list, 1, 0)
     table.insert(holes, 1, 0)
     return table.remove(list, 1) + #list + holes[2] + holes[4] + table.remove(holes, 1)
   end,
   gives = 0 + 1e5 + 1 + 3 + 0},
  {"table.sort of an order made against quicksort", function() return table.sort(against_quicksort(1e5)) end,
   raises = "sort takes too many steps"},
  {"table.sort of 200,000 numbers, and of a range of organ pipes in its order", function()
     local numbers, pipes, state = {}, {}, 7
     for i = 1, 2e5 do
       state = (state * 16807) % 2147483647  -- a random order, the same on every run
       numbers[i], pipes[i] = state, i <= 1e5 and i or 2e5 - i
     end
     table.sort(numbers)
     table.sort(pipes)
     return sorted(numbers, 2e5) and sorted(pipes, 2e5)
   end,
   gives = true},
  {"string.rep of a gigabyte", function() return string.rep("ab", 2 ^ 29) end,
   raises = "resulting string too large (more than 16777216 bytes)"},
  {"string.rep of half a gigabyte", function() return string.rep("ab", 2 ^ 28) end,
   raises = "resulting string too large"},
  {"string.rep one byte past the largest result", function() return string.rep("x", 2 ^ 24 + 1) end,
   raises = "resulting string too large"},
  {"string.rep of the largest result", function()
     local result = string.rep("ab", 2 ^ 23)
     return #result == 2 ^ 24 and result:sub(-3) == "bab"
   end,
   gives = true},
  {"string.rep of a megabyte", function()
     local megabyte = string.rep("abc", 2 ^ 20 / 4) .. string.rep("d", 2 ^ 18)
     local result = string.rep(megabyte, 8)
     return #result == 2 ^ 23 and result:sub(2 ^ 20 - 1, 2 ^ 20 + 3) == "ddabc"
   end,
   gives = true},
  {"pcall of more results than its room", function() return count(pcall(unpack, thirty)) end,
   gives = 31},
  {"xpcall of more results than its room", function() return count(xpcall(function() return unpack(thirty) end, print)) end,
   gives = 31},
  {"pcall of the most results unpack gives", function() return count(pcall(unpack, {}, 1, 7997)) end,
   gives = 7998},
}

-- A value as a failure tells it: a result of megabytes by its start and its length.
local function told(value)
  local text = tostring(value)
  return #text <= 80 and text or text:sub(1, 80) .. "... (" .. #text .. " bytes)"
end

-- Each case is a call of its own from native code where the host offers one (`run_alone`,
-- answering as pcall does), so that each has the whole time limit of a script's run.
local run = run_alone or pcall
local failures = {}
for _, case in ipairs(cases) do
  local name, call = case[1], case[2]
  local ok, result = run(call)
  if case.raises then
    if ok then
      failures[#failures + 1] = name .. ": gave " .. told(result) .. ", not an error"
    elseif not string.find(tostring(result), case.raises, 1, true) then
      failures[#failures + 1] = name .. ": raised " .. told(result)
    end
  elseif not ok then
    failures[#failures + 1] = name .. ": raised " .. told(result)
  elseif result ~= case.gives then
    failures[#failures + 1] = name .. ": gave " .. told(result) .. ", not " .. told(case.gives)
  end
end

-- The state goes on: the same functions still work on ordinary arguments.
if count(unpack({1, 2, 3})) ~= 3 or string.rep("ab", 3) ~= "ababab" or
    table.concat({"a", "b"}, ",") ~= "a,b" or string.format("%5.1f", 2.25) ~= "  2.2" or
    string.match("knot 12", "(%d+)$") ~= "12" or string.gsub("a b", "%a", "x") ~= "x x" then
  failures[#failures + 1] = "the state did not go on after the cases"
end
return table.concat(failures, "\n")
