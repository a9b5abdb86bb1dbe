-- The demo cut-scene's timeline, drawn over videos/cutscene.ogv: a title card that fades in,
-- rises a little and fades out again within the movie's two seconds.

cutscene = {
    { gfx = "videos/cutscene_title.png", show = { { 0.2, 1.9 } },
      params = {
          { t = 0.2, x = 512, y = 420, a = 0 },
          { t = 0.8, x = 512, y = 384, a = 1 },
          { t = 1.5, x = 512, y = 380, a = 1 },
          { t = 1.9, x = 512, y = 376, a = 0 },
      } },
}
