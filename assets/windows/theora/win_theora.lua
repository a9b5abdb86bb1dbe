-- The skippable video window: `play_video` pushes a modal window, runs this script in it and
-- opens the movie in the window named "video". The modal window is named "theora", which the
-- window pops when the movie (or its timeline) ends and `skip_video` pops at any time. A click
-- skips the video.

SetWindowName("theora")

win_theora_plus{ name = "video", x = 0, y = 0, w = 1024, h = 768,
    Button{ name = "skip", x = 0, y = 0, w = 1024, h = 768, command = function() skip_video() end },
}()
