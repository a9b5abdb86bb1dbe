// The options window (window type "win_options") and its sliders ("win_slide"). The window
// binds its toggle buttons ("options_fullscreen", "options_mute", "options_custom_cursor",
// "options_aspect") and sliders ("sound_slide", "music_slide") to the process's options
// record when it opens, applies every change at once, and saves the record when it closes
// (the current player's options: never the player's name). Its script switches the
// options through the Lua globals `switch_fullscreen` (true when the display switched),
// `switch_mute`, `switch_custom_cursor` and `switch_aspect`. A missing button or slider is
// skipped.
#pragma once

#include <memory>

#include "core/window/slider.h"
#include "game/windows/win_base_fx.h"
#include "game/windows/win_globals.h"

class object_sound;

// What a slider reports to.
class slide_callback {
public:
    virtual ~slide_callback() = default;
    virtual void value_set(float value) = 0;
    virtual void released(float value) = 0;
};

// The effects level; releasing plays a feedback sound at the new level.
class sound_slide_callback final : public slide_callback {
public:
    static constexpr const char* kFeedbackSound = "sounds/ui/sound_slider_feedback.ogg";
    sound_slide_callback();
    ~sound_slide_callback() override;
    void value_set(float value) override;
    void released(float value) override;
    object_sound& feedback() { return *feedback_; }

private:
    std::unique_ptr<object_sound> feedback_;
};

// The music level.
class music_slide_callback final : public slide_callback {
public:
    void value_set(float value) override;
    void released(float /*value*/) override {}
};

// A slider that reports value changes and releases to its callback; without one it reports
// nothing.
class win_slide : public win_class<win_slide, KS50::TSlider> {
public:
    static constexpr const char* kTypeName = "win_slide";
    static constexpr const char* kClassName = "win_slide";

    // The drawing scale becomes 1 and the last reported value 0.
    void PostChildrenInit(KS50::TWindowStyle& style) override;
    // After the slider's own handling: a value other than the last reported one is reported.
    bool OnMouseMove(const KS50::TPoint& point) override;
    // After the slider's own handling: the value is reported as released, changed or not.
    bool OnMouseUp(const KS50::TPoint& point) override;

    void callback_set(slide_callback* callback) { callback_ = callback; }
    slide_callback* callback_get() const { return callback_; }
    float last_reported() const { return last_reported_; }

private:
    float last_reported_ = 0;
    slide_callback* callback_ = nullptr;  // not owned
};

// The display switches the options window asks for; the platform's by default, a test's
// stand-in when one is installed.
class options_display {
public:
    virtual ~options_display() = default;
    // False when the display could not switch.
    virtual bool set_full_screen(bool on) = 0;
    virtual void display_mode(int* width, int* height, bool* full_screen, bool* letterbox,
                              int* multisample) = 0;
    virtual void display_mode_set(int width, int height, bool full_screen, bool letterbox,
                                  int multisample) = 0;

    // The installed stand-in, else the platform's.
    static options_display& get();
    // Null returns to the platform's.
    static void set(options_display* display);
};

class win_options_globals;

class win_options : public win_class<win_options, win_base_fx> {
public:
    static constexpr const char* kTypeName = "win_options";
    static constexpr const char* kClassName = "win_options";
    static constexpr const char* kFullScreenButton = "options_fullscreen";
    static constexpr const char* kMuteButton = "options_mute";
    static constexpr const char* kPointerButton = "options_custom_cursor";
    static constexpr const char* kAspectButton = "options_aspect";
    static constexpr const char* kSoundSlider = "sound_slide";
    static constexpr const char* kMusicSlider = "music_slide";
    static constexpr const char* kFullScreenValue = "FullScreenMode";

    win_options();
    // Saves the options and the Flash volumes, clears the globals.
    ~win_options() override;

    // Buttons and sliders from the options record.
    void after_post_children_init() override;
    // The effect window's step, then a redraw.
    bool OnTaskAnimate() override;

    bool switch_fullscreen();
    void switch_mute();
    void switch_custom_cursor();
    void switch_aspect();

    sound_slide_callback& sound_callback() { return sound_; }
    music_slide_callback& music_callback() { return music_; }

private:
    sound_slide_callback sound_;
    music_slide_callback music_;
    std::unique_ptr<win_options_globals> bindable_;
    window_globals globals_;
    bool opened_ = false;
};
