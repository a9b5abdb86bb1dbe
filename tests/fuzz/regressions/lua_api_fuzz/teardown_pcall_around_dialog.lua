-- A menu that keeps running after a failing dialog catches the error that unwinds its wait
-- when the script is deleted: the teardown must still end, and the loop never go round again.
return function()
    repeat
        local ok, r = pcall(DoModal, "dialogs/menu.lua")
    until r == "quit"
    after = true
end
