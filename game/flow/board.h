// The board: the model of one game in progress. This is the part the script commands reach:
// the scene-change and other requests a script makes, the current scene and flow state, the
// registry of scene objects, the message manager and the click gate. Loading scenes, the
// state machine, persistence and drawing come with their own parts of the flow.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/flow/theora_manager.h"
#include "game/model/allow_click_counter.h"
#include "game/model/message_mngr.h"
#include "game/model/object_registry.h"
#include "game/model/object_sound.h"
#include "game/model/script_commands.h"

class entity;
class game_manager;
class sprite_manager;
class var_bind_callback;

namespace KS50 {
class TLuaFunction;
class TScript;
}  // namespace KS50

class board : public command_board {
public:
    static constexpr int kStateEnd = 2;
    static constexpr const char* kRequesterWindow = "windows/game/game_req.lua";
    static constexpr const char* kTutorialRequesterWindow = "windows/game/game_req_tutorial.lua";

    // What a scene change asks for; kept until the change is carried out.
    struct flow_flags {
        bool script_callbacks = true;
        KS50::TString next_scene;
        bool next_scene_unload = false;
        bool next_scene_discard = false;
        bool next_scene_restore = false;
        bool scene_change_pending = false;
        bool do_not_disturb = false;  // debug runs: requesters are not shown
        float tutorial_x = 0;
        float tutorial_y = 0;
        // Sprite objects pick one of their sprites at random (a player who finished the game).
        bool random_sprites = false;
    };

    // The Flash movie a script asked for, and whether the player has seen it before.
    struct flash_movie_request {
        KS50::TString movie;
        bool viewed = false;
        bool skip = false;  // debug runs: requests are ignored while set
        bool pending = false;
    };

    struct requester_record {
        KS50::TString body;
        KS50::TString title;
        KS50::TString window;  // the window description that shows it
        int shown = 0;
    };

    board();
    ~board() override;
    board(const board&) = delete;
    board& operator=(const board&) = delete;

    // Registers the script commands on the script and reads the script's `do_not_disturb`.
    // The board keeps the manager for the life of the game.
    void setup(KS50::TScript& script, std::unique_ptr<message_mngr> manager);
    // Makes the object (or none) the current object of the script commands.
    void set_current_object(entity* object) { commands.set_current_object(object); }
    // Runs the function with the object current, while script callbacks are on.
    void run_object_callback(entity* object, KS50::TLuaFunction* function);
    // Enters the scene: it becomes current and every manager hears of it.
    void goto_scene(const KS50::TString& scene, bool run_on_enter = false);
    void add_manager(game_manager* manager) { managers_.push_back(manager); }
    void remove_manager(game_manager* manager);
    void update();

    // Requests of the script commands.
    void request_scene_change(const KS50::TString& scene, bool unload, bool discard,
                              bool resume) override;
    void show_requester(const KS50::TString& body, const KS50::TString& title, float x,
                        float y) override;
    void show_description(const KS50::TString& text) override;
    void hide_description() override;
    KS50::TString game_text(const KS50::TString& id) const override;
    KS50::TString current_scene_name() const override { return current_scene_; }
    int flow_state() const override { return requested_state; }
    object_registry* object_map() override { return &registry; }
    message_mngr* messages() override { return message_manager_.get(); }
    allow_click_counter& click_gate() override { return click_gate_; }
    void set_pointer(const KS50::TString& name) override;
    int user_int(const KS50::TString& key, int fallback) const override;
    void flash_request(const KS50::TString& movie) override;
    void video_request(const KS50::TString& movie) override;
    void game_over_save() override;
    void scene_watcher_set(const KS50::TString& scene,
                           std::unique_ptr<KS50::TLuaFunction> watcher) override;
    KS50::TLuaFunction* scene_watcher(const KS50::TString& scene) const;
    void save_table(const KS50::TString& blob, const KS50::TString& table_name) override;

    // ---- Services of the scene objects (least bodies; the full board replaces this block) ----
    // The default sound slots. The last two (activation and deactivation) are never loaded.
    enum sound_slot {
        kSoundRequester,
        kSoundGetting,
        kSoundGettingArrive,
        kSoundStory,
        kSoundClick,
        kSoundReject,
        kSoundUse,
        kSoundItemPick,
        kSoundNote,
        kSoundGem,
        kSoundBubble,
        kSoundHover,
        kSoundSting,
        kSoundMiniGood,
        kSoundMiniBad,
        kSoundLillith,
        kSoundActivation,
        kSoundDeactivation,
        kSoundSlotCount
    };
    object_sound& default_sound(sound_slot slot) { return default_sounds_[slot]; }
    // Shows the text in the description box (the 2-D board).
    virtual void describe(const KS50::TString& /*text*/) {}
    // One of the generic refusal texts, "generic_reject%02i", drawn with the runtime's
    // generator.
    KS50::TString random_reject_text();
    // Declares the string property `name` into `property` through the binder and answers the
    // sound it names: the fallback when it is empty, none for "none", else a new sound loaded
    // from it (handed to the caller in `owned`) and registered as a sound of the current scene.
    object_sound* bind_sound_property(KS50::TString& property, var_bind_callback& binder,
                                      const char* name, object_sound* fallback, bool loop,
                                      std::unique_ptr<object_sound>& owned);
    void scene_sound_add(object_sound* sound);
    // The sound file of a material; empty for a name that is no material.
    KS50::TString material_sound(const KS50::TString& material) const;
    // The sprite list of a sprite object; none here (the object then makes the 2-D one).
    virtual std::unique_ptr<sprite_manager> create_sprite_manager();
    int generic_reject_count = 0;
    std::map<KS50::TString, KS50::TString> materials;
    // The sounds of the current scene (stopped when the scene is left).
    std::vector<object_sound*> scene_sounds;

private:
    object_sound default_sounds_[kSoundSlotCount];

public:
    // ---- end of the services of the scene objects ----

    flow_flags flags;
    int requested_state = 0;
    object_registry registry;
    script_commands commands;
    theora_manager video;
    flash_movie_request flash;
    requester_record requester;
    KS50::TString description;
    bool description_shown = false;
    // A save was asked for that ends the game (with the board's own completion task).
    bool game_over_save_requested = false;

private:
    KS50::TString current_scene_;
    std::unique_ptr<message_mngr> message_manager_;
    allow_click_counter click_gate_;
    std::map<KS50::TString, std::unique_ptr<KS50::TLuaFunction>> scene_watchers_;
    std::vector<game_manager*> managers_;
    KS50::TScript* script_ = nullptr;
};

// ---- The 2-D board's part of the services of the scene objects (least form) ----
class board_2d : public board {
public:
    void describe(const KS50::TString& text) override { show_description(text); }
    std::unique_ptr<sprite_manager> create_sprite_manager() override;
};
// ---- end of the 2-D board ----
