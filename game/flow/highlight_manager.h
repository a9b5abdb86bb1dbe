// The idle highlight: after the player has spent a while in a scene, a short sparkle plays
// over one active scene object, then a random wait, then again. Timing and candidates are set
// per scene in "misc/highlight/highlight_conf.lua"; hard mode stretches the waits by the
// scene's hard factor. The game board owns one and attaches it.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/ent_texture.h"
#include "game/model/game_manager.h"
#include "game/model/generic_animation.h"

class board;
class object;
class scene;

namespace KS50 {
class TScript;
}  // namespace KS50

// The sparkle: numbered frames ("%s%04i.%s" of folder/name, n and extension) played once.
class highlight_sparkle {
public:
    // Loads the frames and rewinds; false without a first frame.
    bool load(const KS50::TString& base, const KS50::TString& extension, float speed);
    void place(float px, float py);
    void play();
    // Stops and so rewinds.
    void stop();
    void step();
    void draw();
    // Stopped on its first frame after a play (or before any).
    bool at_rest() const { return !anim.playing && anim.completed; }

    std::vector<std::unique_ptr<ent_texture>> frames;
    generic_animation anim;
    float x = 0;
    float y = 0;
};

class highlight_manager : public game_manager {
public:
    static constexpr const char* kConfigFile = "misc/highlight/highlight_conf.lua";
    static constexpr const char* kTable = "highlight";
    static constexpr float kNowhere = -10;
    static constexpr float kFirstWait = 60;
    static constexpr int kMinWait = 10;
    static constexpr int kMaxWait = 20;

    highlight_manager();
    ~highlight_manager() override;

    // Reads the configuration, joins the board and loads the sparkle.
    void attach(manager_board* owner) override;
    void update() override;
    void draw() override;
    // Follows the board's scene by name.
    void scene_changed(const KS50::TString& scene_name) override;

    // The work of a scene change, on the record itself (null: no scene).
    void scene_enter(scene* target);
    void load_scene(const KS50::TString& scene_name);
    void pick();
    void hard_set(bool on) { hard = on; }
    // Whether a draw now shows the sparkle.
    bool sparkle_shown() const { return has_target && !sparkle.at_rest(); }

    // The window manager's script unless one is set (tests).
    void script_set(KS50::TScript* script) { script_ = script; }

    highlight_sparkle sparkle;
    scene* current_scene = nullptr;
    float x = kNowhere;
    float y = kNowhere;
    // Set where a highlight found its object: an object at 0 is still somewhere.
    bool has_target = false;
    int min_time = kMinWait;
    int max_time = kMaxWait;
    float timer = kFirstWait;
    bool hard = false;
    std::vector<object*> candidates;
    bool from_list = false;

private:
    KS50::TScript* script() const;

    board* board_ = nullptr;
    KS50::TScript* script_ = nullptr;
};
