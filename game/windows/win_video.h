// win_video: the framework's video window under a window type of the game's own ("win_video"),
// so that scripts and code can tell a plain video from other video windows. It plays as the
// framework's window does: "moviename" and "size" from its script, one frame per animation
// step. With "loop" set in its script the movie starts again from its first frame when it ends,
// its last frame showing until then, so the window never stands empty; without it nothing more
// comes once the movie ended. The skippable cut-scene window is win_theora_plus.
#pragma once

#include "core/window/video_window.h"
#include "game/windows/win_base.h"

class win_video : public win_class<win_video, KS50::TVideoWindow> {
public:
    static constexpr const char* kTypeName = "win_video";
    static constexpr const char* kClassName = "win_video";

    void Init(KS50::TWindowStyle& style) override;
    void OnMovieEnd() override;
    bool looping() const { return looping_; }

private:
    bool looping_ = false;
    bool stretched_ = false;
};
