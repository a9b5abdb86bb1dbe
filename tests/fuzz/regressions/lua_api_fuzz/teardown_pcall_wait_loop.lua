-- A bare loop of protected waits: deleting the script must end it.
return function()
    while true do
        pcall(WaitForMessage)
    end
end
