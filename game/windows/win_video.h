// win_video: the framework's video window under a window type of the game's own ("win_video"),
// so that scripts and code can tell a plain video from other video windows. It plays as the
// framework's window does: "moviename" and "size" from its script, one frame per animation
// step, nothing more when the movie ends. The skippable cut-scene window is win_theora_plus.
#pragma once

#include "core/window/video_window.h"
#include "game/windows/win_base.h"

class win_video : public win_class<win_video, KS50::TVideoWindow> {
public:
    static constexpr const char* kTypeName = "win_video";
    static constexpr const char* kClassName = "win_video";
};
