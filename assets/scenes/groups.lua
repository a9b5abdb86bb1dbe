-- The levels: each names its scenes, the first being where the level starts. Scenes of one
-- level stay loaded together; going to another level saves this one and loads that one.
levels = {
    house = { "hall", "garden" },
    cellar = { "cellar" },
    parlour = { "parlour" },
    library = { "library" },
    -- The items demo, whose way on leads to the glyphex puzzle.
    puzzles = { "items_demo", "glyphex" },
    -- The interactive objects: presentation, door, giver, usable, grid, button, draggable.
    annex = { "annex" },
}
