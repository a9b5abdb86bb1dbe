// A curtain drawn over the scene: one of its pictures, faded in to a maximum alpha and out
// again over a fade time. The board has two, the story curtain (drawn inside the scene pass)
// and the transition curtain of scene changes (drawn after it).
#pragma once

#include <memory>
#include <vector>

class ent_2d;

class screen_fader {
public:
    static constexpr float kDefaultFadeTime = 0.5f;
    static constexpr float kDefaultMaxAlpha = 0.9f;

    screen_fader() = default;
    ~screen_fader();
    screen_fader(const screen_fader&) = delete;
    screen_fader& operator=(const screen_fader&) = delete;

    // A negative time selects the default.
    void set_time(float seconds);
    // Applied at the next `show`; an alpha outside 0..1 selects the default.
    void set_max_alpha(float alpha);
    void show(float px, float py);
    void hide();
    bool is_visible() const { return visible; }
    bool is_fading() const { return fading_in || fading_out; }
    float fade_time_get() const { return fade_time; }
    // The alpha the last update drew with.
    float alpha_get() const { return drawn_alpha; }
    void select_texture(int index);
    // The two curtain pictures (those whose file is found) and an empty third.
    void load_textures();
    void release_textures();
    // The per-frame step and draw; the curtain stays where `show` put it.
    void update(float px = 0, float py = 0);

    std::vector<std::unique_ptr<ent_2d>> textures;
    ent_2d* current = nullptr;
    float elapsed = 0;
    float fade_time = kDefaultFadeTime;
    float x = 0;
    float y = 0;
    float max_alpha = kDefaultMaxAlpha;
    float pending_max_alpha = -1;
    int tint = 0xffffff;
    bool visible = false;
    bool fading_in = false;
    bool fading_out = false;
    bool fading_enabled = false;

private:
    float drawn_alpha = 0;
};
