-- A loop of FlushMessages waits in HandleGetMessage but drops what each wait lets through: it is
-- not the message loop a command handed over runs in, and the check after the input knows it.
return function() while true do FlushMessages() end end
