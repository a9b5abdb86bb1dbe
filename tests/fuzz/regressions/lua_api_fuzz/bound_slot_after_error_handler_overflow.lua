-- An error handler that keeps failing runs into Lua's limit on nested C calls, where the
-- collector drops a finalizer it starts: a binding slot only a finalizer let go of leaked
-- (24 bytes, LeakSanitizer).
xpcall(function() error('raised') end, function(e)
DoMainWindow('x', 'x', 'x')
GetWindowDepth({ })
msg_send('rotation_set', -7.25, { r = 1 })
return e end)
pcall(function() Button{ name = nil }() end)
