#include "game/windows/win_video.h"

#include "core/window/window_style.h"

void win_video::Init(KS50::TWindowStyle& style) {
    looping_ = style.GetBool("loop", false);
    stretched_ = style.GetNumber("size", 0) == KS50::kLayoutFar;
    // The next round's first frame is decoded a frame period after the last one ended; the
    // last stays on show until then rather than the window standing empty between rounds.
    KeepLastFrame(looping_);
    KS50::TVideoWindow::Init(style);
}

void win_video::OnMovieEnd() {
    if (looping_) {
        // A copy: starting the movie stores its name over the one it is given.
        const KS50::TString name = GetMovieName();
        StartMovie(name, stretched_);
    }
}
