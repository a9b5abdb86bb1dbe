// win_theora_plus: the skippable video window (window type "win_theora_plus"). Cut-scenes
// ("videos/<name>.ogv") play in a modal window named "theora" that the player can skip; a
// video may come with a timeline script of the same name whose tracks are drawn over it. The
// window closes itself when its movie ends (unless it loops), or, when no movie plays, once
// its timeline has finished (at once without one). While any such window stands,
// `is_video_playing` is set and the board neither steps nor draws.
//
// The Lua globals: `play_video` (name), for which this window is the game's video player, and
// `skip_video`, there while a video window exists, which closes it at any time.
#pragma once

#include <functional>
#include <memory>

#include "core/window/video_window.h"
#include "game/model/sp_timeline.h"
#include "game/windows/win_base.h"

namespace KS50 {
class TLuaTable;
class TModalWindow;
}  // namespace KS50

// What the window needs of a timeline: a step by the frame time, drawing its tracks, and
// whether it has run to its end.
class video_timeline {
public:
    virtual ~video_timeline() = default;
    virtual void update() = 0;
    virtual void draw() = 0;
    virtual bool finished() const = 0;
};

// Builds a timeline from the table a timeline script defines; null when it cannot.
using video_timeline_maker = std::function<std::unique_ptr<video_timeline>(KS50::TLuaTable&)>;

// The game's cut-scene timelines: the key-framed tracks of the presentation timeline, stepped
// by the game's frame time and drawn at the screen's origin.
class sp_video_timeline : public video_timeline {
public:
    explicit sp_video_timeline(const KS50::TLuaTable& description) { timeline.load(description); }
    void update() override { timeline.update(); }
    void draw() override { timeline.draw(); }
    bool finished() const override { return timeline.finished; }
    // What the start-up installs with `win_theora_plus::timeline_maker_set`.
    static video_timeline_maker maker();

    sp_timeline timeline;
};

class win_theora_plus : public win_class<win_theora_plus, KS50::TVideoWindow> {
public:
    static constexpr const char* kTypeName = "win_theora_plus";
    static constexpr const char* kClassName = "win_theora_plus";
    static constexpr const char* kScript = "windows/theora/win_theora.lua";
    static constexpr const char* kVideoChild = "video";
    static constexpr const char* kModalName = "theora";
    static constexpr int kDefaultRefreshTime = 25;

    win_theora_plus();
    ~win_theora_plus() override;

    // Reads "refresh_time", "loop" and "video_file", starts the animation timer and raises
    // the video flag.
    void Init(KS50::TWindowStyle& style) override;
    // Opens "video_file" when the script gave one.
    void PostChildrenInit(KS50::TWindowStyle& style) override;
    // The movie's frame, then the timeline's step and tracks over it.
    void Draw() override;
    // The next frame; closes the window when neither movie nor timeline runs any longer.
    bool OnTaskAnimate() override;
    // Starts the movie again when looping, else closes the window.
    void OnMovieEnd() override;

    // playing = whether the file exists; opens it when it does.
    void video_open(const KS50::TString& file, bool stretch);
    // Pops the modal windows down to and including "theora" (once per window, and only when
    // the window lies inside that modal window).
    void video_close();
    // Runs the script file; when it then defines a global table of that name, the timeline is
    // built from it.
    void timeline_load(const KS50::TString& file, const KS50::TString& table);

    bool playing_get() const { return playing_; }
    bool loop_get() const { return loop_; }
    video_timeline* timeline_get() const { return timeline_.get(); }

    // Pushes a new empty modal window, fills it from the script and returns its descendant of
    // that name, or null (a script that failed has taken the modal window away again);
    // `pushed` (when given) receives the modal window.
    static KS50::TWindow* window_open_from_file(const KS50::TString& script,
                                                const KS50::TString& child,
                                                KS50::TModalWindow** pushed = nullptr);
    // The Lua function `play_video`: the named cut-scene and its timeline in a new video
    // window, unless the global "skip_animations" is set.
    static void play_video(const KS50::TString& name);
    // Closes the video window ("theora").
    static void skip_video();
    // Makes `play_video` the game's video player (start-up).
    static void player_install();
    // Taken back at shutdown: the player is process-wide and would outlive the windows it opens.
    static void player_uninstall();
    // How timelines are built; none until installed (videos then play without them).
    static void timeline_maker_set(video_timeline_maker maker);

private:
    std::unique_ptr<video_timeline> timeline_;
    bool playing_ = false;
    bool loop_ = false;
    KS50::TString video_file_;
    bool raised_flag_ = false;
    bool closed_ = false;
};
