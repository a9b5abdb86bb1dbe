-- A description that fails half-way leaves its windows on the parent stack; once they are
-- destroyed, the next description must not add to them.
print(pcall(function()
    Window{ name = "outer", w = 10, h = 10,
        Window{ name = "inner", w = 5, h = 5, function() error("child raised") end } }()
end))
ClearModalChildren()
--step
print(pcall(function() Window{ name = "next", w = 10, h = 10 }() end))
print(pcall(RealSetFocus, "next"))
print(pcall(DoFitToChildren))
