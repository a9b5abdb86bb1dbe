-- A text run while the script's coroutine waits is handed to that wait as a command, which here
-- lets the coroutine end, and its script let go of the thread. The text's results still came
-- back on that thread (freed once collected), and the function it returned was taken for a new
-- coroutine from the main thread's stack, which held nothing.
return function() while HandleGetMessage() do end end
--step
collectgarbage()
return function() end
--step
return function() while HandleGetMessage() do end end
--step
return function() done = true end
