-- A strict-globals guard on _G: reading or making an undeclared global raises. The board's
-- set-up set its functions, the inventory bar its toggle, and the skip button's and the
-- score's leaving read theirs back, outside any protected call: the guard's error ended the
-- program through Lua's panic.
setmetatable(_G, {
    __index = function(_, k) error("undeclared global " .. tostring(k), 2) end,
    __newindex = function(_, k) error("assignment to undeclared global " .. tostring(k), 2) end,
})
