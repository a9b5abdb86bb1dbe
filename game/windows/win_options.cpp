/*
 * Applies the player's sound, display and pointer choices at once, through the shared
 * `game_options`. Sliders report to two callbacks and Lua calls the `switch_` methods; both routes
 * update the options and pass the result to the sound manager, the display or the pointer. Nothing
 * is written to disk on the way: the destructor saves, provided the window was opened. Display
 * changes go through `options_display`, which can be replaced by an installed object.
 */
#include "game/windows/win_options.h"

#include "core/sound/sound_manager.h"
#include "core/window/button.h"
#include "core/window/window_manager.h"
#include "game/flow/game_options.h"
#include "game/model/object_sound.h"
#include "platform/platform.h"
#include "services/game_state/game_state.h"

namespace {

constexpr const char* kSwitchFullscreen = "switch_fullscreen";
constexpr const char* kSwitchMute = "switch_mute";
constexpr const char* kSwitchPointer = "switch_custom_cursor";
constexpr const char* kSwitchAspect = "switch_aspect";

// Without a sound manager the call does nothing; the level remains in the options.
void group_volume_set(int group, float level) {
    if (KS50::TSoundManager* sound = KS50::TSoundManager::Get()) {
        sound->SetGroupVolume(group, level);
    }
}

void full_screen_value_set(bool on) {
    if (KS50::TGameState* state = KS50::TGameState::Get()) {
        state->SetIntValue(win_options::kFullScreenValue, on ? 1 : 0);
    }
}

class platform_display final : public options_display {
public:
    // No platform counts as a refusal, which `switch_fullscreen` answers by leaving the option
    // unchanged.
    bool set_full_screen(bool on) override {
        KS50::TPlatform* platform = KS50::TPlatform::Get();
        return platform != nullptr && platform->SetFullScreen(on);
    }
    // Without a platform the outputs are not written, so callers must initialise them, as
    // `switch_aspect` does.
    void display_mode(int* width, int* height, bool* full_screen, bool* letterbox,
                      int* multisample) override {
        if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
            platform->GetDisplayMode(width, height, full_screen, letterbox, multisample);
        }
    }
    void display_mode_set(int width, int height, bool full_screen, bool letterbox,
                          int multisample) override {
        if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
            platform->SetDisplayMode(width, height, full_screen, letterbox, multisample);
        }
    }
};

options_display*& InstalledDisplay() {
    static options_display* display = nullptr;
    return display;
}

}  // namespace

// Falls back to the platform's own display while none is installed, so the result is always
// usable; `set` with null brings that fallback back. An installed display is not owned and must
// outlive its use here.
options_display& options_display::get() {
    static platform_display platform;
    options_display* installed = InstalledDisplay();
    return installed != nullptr ? *installed : platform;
}

void options_display::set(options_display* display) {
    InstalledDisplay() = display;
}

sound_slide_callback::sound_slide_callback() : feedback_(std::make_unique<object_sound>()) {
    feedback_->load(kFeedbackSound, false);
}

sound_slide_callback::~sound_slide_callback() = default;

// `sfx_level` is what the player chose and `sfx_effective` what is heard. Dragging to 0.7 while
// muted stores 0.7 and 0, so the choice is there when the sound comes back.
void sound_slide_callback::value_set(float value) {
    game_options& options = game_options::get();
    options.sfx_level = value;
    options.sfx_effective = options.mute ? 0.0f : value;
    group_volume_set(game_options::kEffectsGroup, options.sfx_effective);
}

// Played on release rather than in `value_set`, so one drag gives one sample instead of one for
// each step.
void sound_slide_callback::released(float /*value*/) {
    object_sound_play(*feedback_);
}

// Keeps the same split as the effects: the chosen level is stored even when mute makes the
// effective one 0.
void music_slide_callback::value_set(float value) {
    game_options& options = game_options::get();
    options.music_level = value;
    options.music_effective = options.mute ? 0.0f : value;
    group_volume_set(game_options::kMusicGroup, options.music_effective);
}

void win_slide::PostChildrenInit(KS50::TWindowStyle& style) {
    KS50::TSlider::PostChildrenInit(style);
    SetScale(1);
    // A first move that finds the slider at 0.6 is reported, while one that finds it at 0 is not,
    // since 0 counts as already known.
    last_reported_ = 0;
}

bool win_slide::OnMouseMove(const KS50::TPoint& point) {
    // The base class moves the slider, so the value is read after this call. Comparing it with the
    // last report keeps moves that change nothing from reaching the callback.
    const bool handled = KS50::TSlider::OnMouseMove(point);
    if (callback_ != nullptr && GetValue() != last_reported_) {
        last_reported_ = GetValue();
        callback_->value_set(last_reported_);
    }
    return handled;
}

bool win_slide::OnMouseUp(const KS50::TPoint& point) {
    const bool handled = KS50::TSlider::OnMouseUp(point);
    // Sent on every mouse release that arrives here, whether or not the value changed.
    if (callback_ != nullptr) {
        callback_->released(GetValue());
    }
    return handled;
}

class win_options_globals : public KS50::TLuaBindable {
public:
    explicit win_options_globals(win_options& window) : window_(window) {}
    // The one call that returns a result, so a script can tell that the display refused the
    // change.
    bool fullscreen() { return window_.switch_fullscreen(); }
    void mute() { window_.switch_mute(); }
    void pointer() { window_.switch_custom_cursor(); }
    void aspect() { window_.switch_aspect(); }

private:
    win_options& window_;
};

win_options::win_options() : bindable_(std::make_unique<win_options_globals>(*this)) {
    globals_.add(kSwitchFullscreen, bindable_.get(), &win_options_globals::fullscreen);
    globals_.add(kSwitchMute, bindable_.get(), &win_options_globals::mute);
    globals_.add(kSwitchPointer, bindable_.get(), &win_options_globals::pointer);
    globals_.add(kSwitchAspect, bindable_.get(), &win_options_globals::aspect);
}

win_options::~win_options() {
    // A window that never opened showed nothing to change.
    if (opened_) {
        game_options& options = game_options::get();
        options.save();
        options.write_flash_volume();
    }
    globals_.clear();
    // The sliders may outlive this window by a frame (the manager destroys windows late).
    for (const char* name : {kSoundSlider, kMusicSlider}) {
        // The callbacks are `sound_` and `music_`, members that die with this window; a slider
        // still pointing at one would call into freed memory on its next mouse event.
        if (auto* slider = find_child_as<win_slide>(name)) {
            slider->callback_set(nullptr);
        }
    }
}

void win_options::after_post_children_init() {
    opened_ = true;
    const game_options& options = game_options::get();
    const std::pair<const char*, bool> toggles[] = {{kFullScreenButton, options.full_screen},
                                                    {kMuteButton, options.mute},
                                                    {kPointerButton, options.custom_cursor},
                                                    {kAspectButton, options.preserve_aspect}};
    // A layout may leave out any of these buttons or the sliders below; the missing ones are
    // skipped.
    for (const auto& [name, on] : toggles) {
        if (auto* button = find_child_as<KS50::TButton>(name)) {
            button->SetToggleState(on);
        }
    }
    // Brings the game state's copy into line with the option, as `switch_fullscreen` does after
    // each change.
    full_screen_value_set(options.full_screen);
    const std::tuple<const char*, slide_callback*, float> sliders[] = {
        {kSoundSlider, &sound_, options.sfx_level}, {kMusicSlider, &music_, options.music_level}};
    for (const auto& [name, callback, level] : sliders) {
        if (auto* slider = find_child_as<win_slide>(name)) {
            slider->callback_set(callback);
            slider->SetValue(level, true);
        }
    }
}

bool win_options::OnTaskAnimate() {
    win_base_fx::OnTaskAnimate();
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        // Asks for a redraw on every tick, not just after an option changed.
        windows->Invalidate();
    }
    return true;
}

bool win_options::switch_fullscreen() {
    game_options& options = game_options::get();
    // The display is asked first and the option follows only if it agreed. Flipping the option
    // beforehand would let a refused change be saved when the window closes.
    if (!options_display::get().set_full_screen(!options.full_screen)) {
        return false;
    }
    options.full_screen = !options.full_screen;
    full_screen_value_set(options.full_screen);
    return true;
}

void win_options::switch_mute() {
    game_options& options = game_options::get();
    options.mute = !options.mute;
    // The effective levels must be recomputed before the three groups read them. The chosen levels
    // are not overwritten here, so a music level of 0.4 is still known after muting and unmuting.
    options.compute_effective_levels();
    group_volume_set(game_options::kEffectsGroup, options.sfx_effective);
    group_volume_set(game_options::kVoiceGroup, options.voice_effective);
    group_volume_set(game_options::kMusicGroup, options.music_effective);
    if (KS50::TSoundManager* sound = KS50::TSoundManager::Get()) {
        // The overall volume is switched as well as the groups, between 0 and full; the players'
        // own levels live in the groups alone.
        sound->SetVolume(options.mute ? 0.0f : 1.0f);
    }
}

void win_options::switch_custom_cursor() {
    game_options& options = game_options::get();
    // `apply_pointer` takes no argument, so the option has to hold the new choice before the call.
    options.custom_cursor = !options.custom_cursor;
    options.apply_pointer();
}

void win_options::switch_aspect() {
    game_options& options = game_options::get();
    options.preserve_aspect = !options.preserve_aspect;
    int width = 0;
    int height = 0;
    bool full_screen = false;
    bool letterbox = false;
    int multisample = 0;
    options_display& display = options_display::get();
    // The whole mode is read because it can only be set as a whole. Size, full screen and
    // multisampling go back as they came; the letterbox value read is dropped in favour of the new
    // option.
    display.display_mode(&width, &height, &full_screen, &letterbox, &multisample);
    display.display_mode_set(width, height, full_screen, options.preserve_aspect, multisample);
}
