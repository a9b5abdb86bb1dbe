// win_ipad_app: the common base of the diary's applications (progress, places, glyphex). The
// diary shows one application at a time; each time one is chosen it fades in from transparent
// over "app_alpha_time" seconds (of the diary's table "ipad"), its descendant windows and the
// entities it draws itself alike. The class has a class id but no window type name: only the
// applications derived from it are created by scripts.
#pragma once

#include <vector>

#include "game/model/countdown.h"
#include "game/windows/win_base_fx.h"
#include "game/windows/win_effect.h"

class ent_2d;

class win_ipad_app : public win_class<win_ipad_app, win_base_fx> {
public:
    static constexpr const char* kClassName = "win_ipad_app";
    static constexpr const char* kTable = "ipad";
    static constexpr const char* kAlphaTime = "app_alpha_time";

    win_ipad_app();
    ~win_ipad_app() override;

    // Reads the fade time. Derived applications read their own settings first and call this
    // last.
    void after_post_children_init() override;
    // Before the children: the fade's step, then the base's frame.
    void Draw() override;

    // Shows the application and starts its fade (a fade time of 0 shows it opaque at once), or
    // hides it and makes it transparent, so the next showing starts from nothing.
    void app_show(bool on);
    // One alpha on the application's own entities and on every descendant window that has one.
    void alpha_set(float alpha);
    // An entity the application draws itself and that takes its alpha; not owned (derived
    // applications add their members in their constructors).
    void fade_add(ent_2d* entity);

    const countdown& fade_get() const { return fade_; }
    float alpha_get() const { return walker_.alpha; }

private:
    countdown fade_;
    std::vector<ent_2d*> fade_list_;
    simple_alpha_callback walker_{0};
};
