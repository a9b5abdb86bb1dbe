--grid_add_p A dialog whose file fails to load used to leave the modal window DoModal pushed for it open:
-- a menu retrying it in a loop stacked thousands of them within the run's cap, and letting go
-- of them all at the end ran past the time limit.
return function()
    repeat
        local ok, r = pcall(DoModal, "dialogs/missing.lua")
    until r == "quit"
end
