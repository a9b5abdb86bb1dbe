// The board's small companions in their least forms: the music map, the per-level patch
// music, the ambient sound map, the splash player and the loading bar. Each is told the scene
// by `board::goto_scene` or stepped by `board::update`; until their own parts of the game land
// they keep what they are told and play and show nothing.
#pragma once

#include "core/text/string.h"
#include "game/flow/pers_manager.h"
#include "game/model/entity.h"

class board;

// Scene -> music context. Plays nothing yet.
class music_map {
public:
    void load() {}
    void scene_entered(const KS50::TString& /*scene*/, bool /*flag*/) {}
    void release() {}

    int current = -1;
};

// One looping sound per level. Plays nothing yet.
class patch_music {
public:
    void scene_entered(const KS50::TString& /*scene*/) {}

    KS50::TString current_patch;
};

// Per-scene ambient sounds. Plays nothing yet.
class ambient_sound_map {
public:
    void scene_changed(const KS50::TString& /*scene*/) {}
    void update() {}
};

// The splash a script asked for, and whether the player has seen it before; shown by nobody
// yet.
class splash_player {
public:
    void request(const KS50::TString& name);
    void update() {}

    KS50::TString pending;
    bool already_viewed = false;
    // Debug runs: requests are ignored while set.
    bool skip_animations = false;
};

// The progress display the board hands its persistence manager; remembers what it is told
// and draws no bar yet.
class loader : public pers_progress {
public:
    void set_progress(float fraction) override { progress = fraction; }
    void set_text(const KS50::TString& caption) override { text = caption; }
    void set_visible(bool on) override { visible = on; }

    float progress = 0;
    KS50::TString text;
    bool visible = false;
};
