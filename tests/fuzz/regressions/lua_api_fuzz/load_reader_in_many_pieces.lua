-- load over a reader that gives a long text in many small pieces: the text is read once, not
-- joined again at each piece (which took time and memory with the square of its length).
local piece = '--' .. string.rep('x', 97) .. '\n'
local n = 0
local f = load(function()
    n = n + 1
    if n <= 3000 then return piece elseif n == 3001 then return 'return 42' end
end)
assert(f and f() == 42)
