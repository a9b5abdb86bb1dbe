-- A dialog opened from the script's coroutine, answered by the frames that follow.
return function()
    result = DoModal("dialogs/menu.lua")
    Pause(100)
    local m = WaitForMessage(50)
end
