-- The run's cap raises from a hook, which leaves Lua's hooks off while the error handler runs:
-- a loop there goes uncounted and builds a table until memory runs out (over 10 s).
xpcall(function() error('raised') end, function(e)
DistributeY(2^53, 2^53, 2^53)
return e end)
