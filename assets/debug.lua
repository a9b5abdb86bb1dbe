-- Developer runs only: run at start-up after the other start-up scripts.

-- Plain copies of the saved texts ("user:<player>_<key>_plain.lua") while developing.
persistence_files = 1
