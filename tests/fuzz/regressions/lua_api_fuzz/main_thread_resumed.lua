-- A wait outside the script's coroutine schedules the script before its yield fails; the next
-- frame must not resume the main thread as a coroutine, and later waits outside the coroutine
-- must fail at once without leaving the state corrupt.
HandleGetMessage(10)
--step
print(pcall(DoModal, "dialogs/menu.lua"))
--step
StartMovie("none")
--step
Pause(10)
--step
for i = 1, 50 do
    local t = {}
    for j = 1, 100 do t[j] = { j } end
    collectgarbage()
end
