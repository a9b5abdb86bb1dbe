-- A deeply recursive pattern match on the script's coroutine: it works on the main state, so
-- it must work (or be a Lua error) on the coroutine too.
return function()
    found = string.find(string.rep("a", 100000), string.rep("a?", 100000))
end
