-- Music per scene, by area (the level the scenes belong to). Each entry is a scene's program:
-- steps that play a song (`load`, with `time` seconds before it fades out; 0 or none: its
-- length and the pause of music_settings) or jump (`go_to`, relative; 0 stops). A scene can
-- share another's program with `alias`; `def` names the scene whose program plays in scenes
-- without an entry. An area given as a name plays that area's programs.
music_map = {
    house = {
        def = "hall",
        { scene = "hall", { load = "sounds/music/calm.ogg" }, { load = "sounds/music/deep.ogg" } },
        { scene = "garden", alias = "hall" },
    },
    cellar = {
        { scene = "cellar", { load = "sounds/music/deep.ogg", time = 1.5 }, { go_to = -1 } },
    },
    default = {
        { scene = "any", { load = "sounds/music/calm.ogg" } },
    },
}

-- The atmosphere of each scene: the loop of sounds/ambient/<loc>/ and, every 11.5 to 14.5
-- seconds, one of the sounds of sounds/ambient/<loc>/<group>/.
ambient_map = {
    garden = { loc = "garden", group = "birds" },
    cellar = { loc = "cellar", group = "drips" },
}

-- The loop of sounds/music/musicish/ that plays on through a level; a scene listed here plays
-- its own (by default each scene plays its level's).
patch_map = {
}
