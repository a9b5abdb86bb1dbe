-- Natives that read the last value a script passed, called with none: each read the slot below
-- its call's stack (Lua's API checks stop there). Called on the main state and again from the
-- script's coroutine.
pcall(StripKeyFromLabel)
pcall(PostMessage)
pcall(PostMessageToParent)
return function()
    local text, key = StripKeyFromLabel()
    PostMessage()
    PostMessageToParent()
end
