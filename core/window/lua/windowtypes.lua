-- The one factory of window-type constructors. The window script calls it with a type name
-- (through the C API, so no text is pasted into Lua) and stores the constructor it returns
-- under that name. A constructor looks up `Creating` and `DoWindow` when it runs, so scripts
-- that replace them are heard.
local reportNoTable = ...

return function(typeName)
    return function(t)
        if type(t) ~= "table" then
            reportNoTable(typeName, t)
            return function() end
        end
        Creating(typeName, t)
        t.typename = typeName
        return function() DoWindow(t) end
    end
end
