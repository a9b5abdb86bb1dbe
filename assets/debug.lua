-- Developer runs only: run at start-up after the other start-up scripts.

-- Plain copies of the saved texts ("user:<player>_<key>_plain.lua") while developing.
persistence_files = 1

-- 1: the diary button is there from the start of play (the board reads it at set-up). A run
-- may ask for it with the framework setting of the same name (options=show_book=1), as the
-- headless play test of the dialogs does.
show_book = IsEnabled and IsEnabled("show_book") and 1 or 0
