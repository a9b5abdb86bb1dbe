-- The levels: each names its scenes, the first being where the level starts. Scenes of one
-- level stay loaded together; going to another level saves this one and loads that one.
levels = {
    house = { "hall", "garden" },
    cellar = { "cellar" },
    parlour = { "parlour" },
    library = { "library" },
    -- The travel map.
    maproom = { "maproom" },
}
