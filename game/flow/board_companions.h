// The board's small companions in their least forms: the music map, the per-level patch
// music, the ambient sound map, the splash player and the break queue. Each
// is told the scene by `board::goto_scene` or stepped by `board::update`; until their own
// parts of the game land they keep what they are told and play, show and queue nothing.
#pragma once

#include <deque>

#include "core/text/string.h"
#include "game/flow/pers_manager.h"
#include "game/model/entity.h"

class board;
class ent_container;
class enth_validator;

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

// The queue of break objects (story pages, conversations) that hold the game. Least form: an
// invisible entity over the scene on its own input layer that never takes a click, since no
// break object is queued yet.
class ent_break_mngr : public ent_2d {
public:
    ent_break_mngr() = default;
    // Takes the scene area and its own layer of the entity layer, filtered by the validator.
    void setup(board* owner, ent_container* layer, enth_validator* filter, float px, float py,
               int w, int h);
    size_t queued() const { return queue.size(); }

    std::deque<entity*> queue;
    board* owner_board = nullptr;
    int input_layer = -1;
};
