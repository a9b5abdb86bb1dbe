-- Copies of the cross-sell page's functions kept past its destruction: a later call is a Lua
-- error, not a read of the freed page.
XSellWindow{ name = "xsell", w = 100, h = 100 }()
keptSetup, keptLaunch = SetupXSell, LaunchGameLink
DestroyWindow("xsell")
--step
collectgarbage()
pcall(keptSetup)
pcall(keptLaunch, 1)
