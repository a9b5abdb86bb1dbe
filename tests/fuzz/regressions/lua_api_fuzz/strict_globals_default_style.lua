-- A guard on the globals that raises for a missing name, met while a window's style looks up
-- the default style: the look-up must not raise past the native code reading the style.
pcall(function()
pcall(SetDefaultStyle)
Button{ name = -(0/0), function() pcall(function()
setmetatable(_G, { __index = function(_, k) error('undeclared ' .. tostring(k), 2) end, __newindex = function(t, k, v) rawset(t, k, v) end })
msg_send('pos_set', nil, nil)
end) end }()
msg_send('pos_set', { }, { })
end)
