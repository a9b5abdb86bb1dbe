// The plain video window as a window script makes it: its own class, the framework's video
// window underneath; with "loop" set, its film plays on and on without an empty frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/files/file_index.h"
#include "core/window/video_window.h"
#include "game/windows/win_theora_plus.h"
#include "game/windows/win_video.h"
#include "tests/core/window/theora_clips.h"
#include "tests/game/windows/dialog_world.h"
#include "tests/game/windows/screen_gl.h"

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

// A looping film on a black screen.
class LoopingVideoGl : public screen_gl::ScreenGl<64, 48> {
protected:
    void SetUp() override {
        ScreenGl::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        clip_ = KS50::test::MakeTheoraClip(KS50::test::Flat(KS50::test::kBlue, 3));
        KS50::RegisterMemoryFile("videos/film.ogv", clip_.data(), clip_.size());
        OpenScreen({{win_video::kTypeName, win_video::ClassId()}});
        scripted_->script->DoLuaString(
            "win_video{ name = 'film', x = 0, y = 0, w = 64, h = 48, size = 2,\n"
            "  moviename = 'videos/film.ogv', loop = true }()\n");
        film_ = static_cast<win_video*>(scripted_->screen->FindChild("film", -1));
    }

    // One frame: the windows' tasks after a movie frame's time, then the screen drawn and read
    // back at its middle.
    std::uint32_t Frame() {
        Step(45);
        return DrawFrame()[24 * kWidth + 32];
    }

    std::string clip_;
    win_video* film_ = nullptr;
};

// The film starts again when it ends, and its last frame stays on show while the next round's
// first is decoded: no frame between two rounds is empty.
TEST_F(LoopingVideoGl, EveryFrameThroughSeveralRoundsShowsAPicture) {
    ASSERT_NE(film_, nullptr);
    ASSERT_TRUE(film_->looping());
    Frame();  // the first frame decoded
    for (int i = 0; i < 15; ++i) {
        const std::uint32_t pixel = Frame();
        EXPECT_GT(pixel & 0xFF, 200u) << "frame " << i << " shows " << std::hex << pixel;
    }
    EXPECT_FALSE(film_->IsMovieEnded());
}

}  // namespace
