// The plain video window as a window script makes it: its own class, the framework's video
// window underneath.
#include <gtest/gtest.h>

#include "core/window/video_window.h"
#include "game/windows/win_theora_plus.h"
#include "game/windows/win_video.h"
#include "tests/game/windows/dialog_world.h"

namespace {

TEST(PlainVideoWindow, ADescriptionMakesAWinVideoThatIsTheFrameworksVideoWindow) {
    dialog_test::DialogWorld world;
    auto* video = world.Open<KS50::TWindow>(
        "win_video{ name = 'movie', x = 0, y = 0, w = 64, h = 48, moviename = 'videos/none.ogv' "
        "}()",
        "movie");
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video->GetClassName(), "win_video");
    EXPECT_TRUE(video->IsKindOf(win_video::ClassId()));
    EXPECT_TRUE(video->IsA(KS50::TVideoWindow::ClassId()));
    EXPECT_TRUE(video->IsKindOf(KS50::TWindow::ClassId()));
    EXPECT_FALSE(video->IsKindOf(win_theora_plus::ClassId()));
    // The framework's set-up ran: it took the movie's name from the description.
    EXPECT_EQ(static_cast<KS50::TVideoWindow*>(video)->GetMovieName(), "videos/none.ogv");
    world.Close();
}

}  // namespace
