-- The levels: each names its scenes, the first being where the level starts. Scenes of one
-- level stay loaded together; going to another level saves this one and loads that one.
levels = {
    house = { "hall", "garden" },
    cellar = { "cellar" },
    parlour = { "parlour" },
    library = { "library" },
    -- The saved-game demo: two levels of two scenes (tests/game/flow/save_play_test.cpp).
    save_a = { "saveA1", "saveA2" },
    save_b = { "saveB1", "saveB2" },
}
