-- A dialog whose file fails to load leaves the modal window DoModal pushed for it open. A menu
-- that retries it in a loop stacks thousands of them within the run's cap, and the window
-- manager lets go of them in quadratic time (each destroy searches the pending list, and
-- each condemnation too): the teardown takes over 10 seconds, a time-out.
return function()
    repeat
        local ok, r = pcall(DoModal, "dialogs/missing.lua")
    until r == "quit"
end
