-- The levels: each names its scenes, the first being where the level starts. Scenes of one
-- level stay loaded together; going to another level saves this one and loads that one.
levels = {
    house = { "hall", "garden" },
    cellar = { "cellar" },
    parlour = { "parlour" },
    library = { "library" },
    -- The items demo, whose way on leads to the level of the glyphex puzzle (where the hint
    -- and skip buttons are shown with a skip armed).
    puzzles = { "items_demo" },
    glyphex = { "glyphex" },
    -- The interactive objects: presentation, door, giver, usable, grid, button, draggable.
    annex = { "annex" },
    -- The jigsaw and the untangle puzzle.
    atelier = { "atelier" },
    -- The puzzle demo: the coded message, lightning and trail, then the telescope.
    observatory = { "observatory", "observatory_dome" },
    -- The travel map.
    maproom = { "maproom" },
    -- The saved-game demo: two levels of two scenes (tests/game/flow/save_play_test.cpp).
    save_a = { "saveA1", "saveA2" },
    save_b = { "saveB1", "saveB2" },
}
