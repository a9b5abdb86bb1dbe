// The board: the in-game model of one game in progress. It owns the loaded scenes, the flow
// state machine, the persistence manager, the default sounds, the message manager through
// which scripts talk to scene objects and the registry of scene objects by name; it calls the
// per-frame game managers without owning them. The game window creates one board (a
// `game_board`), hands it its entity layer, calls `setup` once and then drives it every frame
// through `update`, `pre_draw` and `draw`. Everything runs on the main thread.
//
// The board answers the script commands through `command_board` and their sound, inventory
// and music half through `sound_command_board`. Window-layer objects (the game window, the
// tooltip, the debug menu bar) are reached through `board_window_links` only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/math/runtime_random.h"
#include "core/script/lua_function.h"
#include "core/text/string.h"
#include "game/flow/ambient_sound_map.h"
#include "game/flow/break_mngr.h"
#include "game/flow/board_links.h"
#include "game/flow/ent_scene.h"
#include "game/flow/loader.h"
#include "game/flow/mod_items.h"
#include "game/flow/mod_lv.h"
#include "game/flow/mod_scenes.h"
#include "game/flow/mod_sounds.h"
#include "game/flow/mod_spec.h"
#include "game/flow/mod_state.h"
#include "game/flow/music_map.h"
#include "game/flow/patch_music.h"
#include "game/flow/pers_manager.h"
#include "game/flow/scene_transition.h"
#include "game/flow/screen_fader.h"
#include "game/flow/splash_player.h"
#include "game/flow/state_manager.h"
#include "game/flow/theora_manager.h"
#include "game/objects/messages_2d.h"
#include "game/objects/messages_kinds.h"
#include "game/objects/messages_speaker.h"
#include "game/model/allow_click_counter.h"
#include "game/model/ent_container.h"
#include "game/model/entity_kinds.h"
#include "game/model/description_popup.h"
#include "game/model/entity_layout.h"
#include "game/model/game_manager.h"
#include "game/model/scene_groups.h"
#include "game/model/message_mngr.h"
#include "game/model/object_registry.h"
#include "game/model/object_sound.h"
#include "game/model/script_commands.h"
#include "game/model/sound_commands.h"

class board;
class game_manager;
class sprite_manager;
class inventory_manager;
class msg_registry;
class object;
class scene;
class scene_item_list;
class somnar_state;
class var_bind_callback;

namespace KS50 {
class TLuaFunction;
class TScript;
class TWindow;
}  // namespace KS50

// The five tasks the persistence manager runs when a save or load of the board ends.
class board_task : public pers_task {
public:
    explicit board_task(board& owner) : game(owner) {}

protected:
    board& game;
};
class pers_task_board_load : public board_task {
public:
    using board_task::board_task;
    void run() override;
};
class pers_task_board_save : public board_task {
public:
    using board_task::board_task;
    void run() override;
};
class pers_task_board_close : public board_task {
public:
    using board_task::board_task;
    void run() override;
};
class pers_task_board_menu : public board_task {
public:
    using board_task::board_task;
    void run() override;
};
class pers_task_game_over : public board_task {
public:
    using board_task::board_task;
    void run() override;
};

// The entity layer's filter for the board's input layers: entities take clicks only while the
// click gate is open.
class click_gate_filter : public enth_validator {
public:
    explicit click_gate_filter(const allow_click_counter& gate) : gate_(gate) {}
    bool accept(ent_2d*) override { return gate_.clicks_allowed(); }

private:
    const allow_click_counter& gate_;
};

class board : public command_board, public sound_command_board, public manager_board {
public:
    // The flow states, by index.
    static constexpr int kStateMenu = 0;
    static constexpr int kStateGame = 1;
    static constexpr int kStateEnd = 2;
    static constexpr int kStateStart = 3;
    static constexpr int kStateBreak = 4;
    static constexpr int kStateDragging = 5;

    static constexpr const char* kRequesterWindow = "windows/game/game_req.lua";
    static constexpr const char* kTutorialRequesterWindow = "windows/game/game_req_tutorial.lua";
    static constexpr const char* kSceneFolderBase = "scenes/";
    static constexpr const char* kCommonFolder = "scenes/common/";
    static constexpr const char* kCommonSoundFolder = "sounds/common/";
    static constexpr const char* kLevelsFile = "groups.lua";
    static constexpr const char* kGameModal = "game";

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
    static const char* default_sound_file(sound_slot slot);

    struct flow_flags {
        bool script_callbacks = true;
        bool random_sprites = false;
        bool in_break = false;
        KS50::TString next_scene;
        bool next_scene_unload = false;
        bool next_scene_discard = false;
        bool next_scene_restore = false;
        bool scene_change_pending = false;
        bool do_not_disturb = false;  // debug runs: requesters are not shown
        bool game_active = true;
        float tutorial_x = 0;
        float tutorial_y = 0;
    };

    // The last requester shown, for the requester windows and tests.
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

    // --- Operations a derived board overrides -----------------------------------------------
    // Lets the inventory finish, then saves every module; the task runs when the save ends.
    virtual void save_game(pers_task* task, bool with_marker);
    virtual void register_script() {}
    virtual void unregister_script() {}
    // The modules, in the order mod_spec, mod_lv, mod_scenes, mod_sounds, mod_items, mod_state.
    virtual void register_pers_modules();
    virtual void update();
    virtual void pre_draw();
    virtual void draw();
    // The scene must be loaded: another name is logged on "board" and nothing changes.
    virtual void goto_scene(const KS50::TString& scene_name, bool run_on_enter = false);
    virtual void on_scene_left(const KS50::TString& /*target*/) {}
    virtual void on_goto_scene(const KS50::TString& /*scene*/, bool /*on_enter_suppressed*/) {}
    virtual void describe(const KS50::TString& text) { show_description(text); }
    void show_requester(const KS50::TString& body, const KS50::TString& title, float x,
                        float y) override;
    virtual void pause(bool pause_sounds);
    virtual void resume();
    // The frame time of the game window's last draw: 0 under a pause, whichever window drew
    // since.
    float frame_time() const;
    void show_description(const KS50::TString& text) override;
    void hide_description() override;
    virtual bool add_to_inventory(entity* /*object*/, float /*x*/, float /*y*/) { return false; }
    virtual bool inventory_has_room(int& count) {
        count = 0;
        return false;
    }
    // The end of the game: the set's files go, the manager stores nothing more, sounds stop,
    // the game window goes and the saved game is cleared (`end_game`).
    virtual void game_over();

    // --- Set-up -------------------------------------------------------------------------------
    // The one-time set-up over the window manager's script, with the persistence save-set
    // names ("game", "lv"). The game window sets `ui_layer` first.
    void setup(const KS50::TString& set_name, const KS50::TString& level_table_name);
    // The script-command half of the set-up alone, over the given script and message manager
    // (tests and tools that drive the commands without a game window).
    void setup(KS50::TScript& script, std::unique_ptr<message_mngr> manager);
    void add_state(std::unique_ptr<somnar_state> added, const char* name, int index);

    // --- Scenes -------------------------------------------------------------------------------
    // A target that is neither a loaded scene, nor a level, nor a list of scene names the
    // levels know (each a plain name that stays inside the scenes folder) is logged and
    // refused: the player stays. So is one with no scene to play: a loaded scene whose script
    // did not run, a level or list none of whose scenes has its script. An empty target is
    // taken only to resume the saved game.
    void request_scene_change(const KS50::TString& target, bool unload, bool discard,
                              bool resume) override;
    // Whether a change to the target would be taken (a name it knows, a scene to play).
    bool scene_target_valid(const KS50::TString& target, bool resume) const;
    // A loaded scene whose script ran, or a scene not loaded whose script is there.
    bool scene_playable(const KS50::TString& name) const;
    bool start_session(const KS50::TString& level, bool restart, bool resume, bool sync);
    void enter_saved_scene();
    void restore_current_scene(const KS50::TString& name);
    scene* find_scene(const KS50::TString& name) const;
    // A scene of that name already loaded is dropped first.
    scene* create_scene(const KS50::TString& name);
    scene* scene_at(int n) const;
    int scene_count() const { return static_cast<int>(scenes.size()); }
    void set_current_scene(scene* target, bool keep_level);
    void delete_scene(const KS50::TString& name);
    void unload_all_scenes();
    // The entity layer and its drag let go of the scene's objects before they go.
    void forget_scene_objects(const scene* doomed);
    // The scene sounds registered while the scene was loading or current leave the list.
    void forget_scene_sounds(const scene* doomed);
    void after_save();
    // Clears the board's pointers to a scene record about to go.
    void drop_scene(const scene* doomed);
    // The two halves of a scene change, run by the states "end" and "start" (`transition`).
    void leave_scene() { transition.leave_scene(); }
    void enter_scene() { transition.enter_scene(); }
    bool target_loaded() const { return transition.target_loaded(); }
    scene* current_scene_get() const { return current_scene; }
    // The level that lists the scene, or the scene's own name.
    KS50::TString level_of(const KS50::TString& scene_name) const;
    // The scenes the level of that name lists, in order; none when no level has the name.
    std::vector<KS50::TString> level_scenes(const KS50::TString& level) const;
    // A loaded scene the player can play when the one asked for is not loaded (or loaded
    // empty): the first of the scenes module's list (the scenes the last load made) that is
    // loaded and whose script ran; empty when none.
    KS50::TString loaded_scene_to_play() const;
    // The scene names of the level chosen last.
    const std::vector<KS50::TString>& session_scenes() const { return levels.scene_list; }

    // --- Services -------------------------------------------------------------------------------
    void enter_pause();
    bool pick_item(entity* object, float x, float y) override;
    KS50::TString random_reject_text();
    // Declares the string property `name` into `property` through the binder and answers the
    // sound it names: the fallback when it is empty, none for "none", else a new sound loaded
    // from it (handed to the caller in `owned`) and registered as a sound of the current scene.
    object_sound* bind_sound_property(KS50::TString& property, var_bind_callback& binder,
                                      const char* name, object_sound* fallback, bool loop,
                                      std::unique_ptr<object_sound>& owned);
    void set_current_object(entity* object) { commands.set_current_object(object); }
    // Runs the function with the object current, while script callbacks are on.
    void run_object_callback(entity* object, KS50::TLuaFunction* function);
    void save_and_return_to_menu();
    void save_and_quit();
    void save_then_game_over();
    void save_for_level_change();
    void record_scene_left();
    int last_requested_state() const { return states.last_requested; }
    // The sound file of a material; empty for a name that is no material.
    KS50::TString material_sound(const KS50::TString& material) const;
    // The sprite list of a sprite object; none here (the object then makes the 2-D one).
    virtual std::unique_ptr<sprite_manager> create_sprite_manager();
    object_sound& default_sound(sound_slot slot);
    // The script the board runs its objects' code in; null before set-up.
    KS50::TScript* script_get() const { return script_; }

    // --- Managers -------------------------------------------------------------------------------
    void add_manager(game_manager* manager) override;
    void remove_manager(game_manager* manager) override;
    const std::vector<game_manager*>& managers_get() const { return managers; }

    // --- What the script commands ask ---------------------------------------------------------
    KS50::TString game_text(const KS50::TString& id) const override;
    KS50::TString current_scene_name() const override { return current_scene_name_; }
    int flow_state() const override { return states.last_requested; }
    object_registry* object_map() override { return &registry; }
    message_mngr* messages() override { return message_manager_.get(); }
    allow_click_counter& click_gate() override { return click_gate_; }
    void set_pointer(const KS50::TString& name) override;
    int user_int(const KS50::TString& key, int fallback) const override;
    void flash_request(const KS50::TString& movie) override { splash.request(movie); }
    void video_request(const KS50::TString& movie,
                       std::unique_ptr<KS50::TLuaFunction> ended) override {
        video.request(movie, std::move(ended));
    }
    void game_over_save() override { save_then_game_over(); }
    void scene_watcher_set(const KS50::TString& scene,
                           std::unique_ptr<KS50::TLuaFunction> watcher) override;
    KS50::TLuaFunction* scene_watcher(const KS50::TString& scene) const;
    void save_table(const KS50::TString& blob, const KS50::TString& table_name) override;

    // --- What the sound commands ask ----------------------------------------------------------
    entity* object_find(const KS50::TString& name) override;
    entity* scene_object_find(const KS50::TString& name) override;
    entity* inventory_item_at(int index) override;
    int inventory_count() override;
    void inventory_clear() override;
    void inventory_remove(entity* object) override;
    entity* dragged_get() override;
    void drag_cancel() override;
    void unsaved_item_add(const KS50::TString& name) override { items_module.dont_save(name); }
    void draggable_add(entity* object) override { scene_entity.draggable_add(object); }
    void scene_sound_add(object_sound* sound) override;
    KS50::TString scene_display_name(const KS50::TString& scene) override {
        return level_of(scene);
    }
    void music_map_load(KS50::TLuaTable& table) override { music.load_area(table); }
    music_context_link* music_current() override;
    music_song* music_cue_at(int index) override;
    void fader_set_time(float seconds) override { transition_curtain.set_time(seconds); }
    void fader_set_max_alpha(float alpha) override { transition_curtain.set_max_alpha(alpha); }
    void fader_show(float x, float y) override { transition_curtain.show(x, y); }
    void fader_hide() override { transition_curtain.hide(); }

    // Runs "scenes/mats.lua" and lists its materials' sound files.
    void load_materials();

    // --- Members ------------------------------------------------------------------------------
    KS50::TString set_name;  // the persistence save set
    // The level a new game starts in (the game window sets it): where the game goes on when
    // none of the scenes a load made can be played.
    KS50::TString first_level;
    entity_kind_map object_kinds;
    int generic_reject_count = 0;
    int pers_status = pers_manager::kIdle;
    loader progress_bar;
    // The inventory's item definitions of "scenes/items/scene.lua".
    std::unique_ptr<scene_item_list> scene_items;
    // The description box, and the text it was last asked to show.
    description_popup description_box;
    KS50::TString description;
    bool description_shown = false;
    int scene_folder = 0;
    int scene_sound_folder = 0;
    int common_folder = 0;
    int common_sound_folder = 0;
    int pause_count = 0;
    bool pause_sounds = false;
    KS50::TWindow* game_window = nullptr;
    KS50::TWindow* pause_button = nullptr;
    // The game window's entity layer (set before set-up) and the board's two input layers.
    ent_container* ui_layer = nullptr;
    int scene_layer = -1;
    int overlay_layer = -1;
    scene_groups levels;
    bool music_enabled = true;
    music_map music;
    ambient_sound_map ambient;
    patch_music patch;
    scene* current_scene = nullptr;
    inventory_manager* inventory = nullptr;
    std::unique_ptr<board_tooltip> tooltip;
    pers_manager pers;
    mod_spec spec_module;
    mod_lv lv_module;
    mod_scenes scenes_module;
    // The register of the scenes' sounds too.
    mod_sounds sounds_module;
    mod_items items_module;
    mod_state state_module;
    pers_task_board_load task_load{*this};
    pers_task_board_save task_save{*this};
    pers_task_board_close task_close{*this};
    pers_task_board_menu task_menu{*this};
    pers_task_game_over task_game_over{*this};
    script_commands commands;
    scene_transition transition{*this};
    screen_fader story_curtain;
    screen_fader transition_curtain;
    ent_break_mngr break_manager;
    std::map<KS50::TString, KS50::TString> materials;
    splash_player splash;
    theora_manager video;
    // The gaming area: the scene's drag target, sized to the window "gaming_area".
    ent_scene scene_entity;
    state_manager states;
    requester_record requester;
    object_registry registry;
    flow_flags flags;
    scene* loading_scene = nullptr;
    bool metrics_on = false;
    // At game over the music plays on into the ending (the game board's); otherwise every
    // sound stops.
    bool game_over_keeps_music = false;

protected:
    // The last step of `game_over`, once the game window has gone: `put_cleared` puts the saved
    // game's texts and flags cleared into the database's open transaction, and one commit stores
    // them; refused, told, its Try again clearing them again for the player of that name (the
    // board may have gone by then). A board whose game over ends more (the credits, the player's
    // story) ends it here, its writes in that one commit.
    virtual void end_game(const std::function<void()>& put_cleared);

    // The script the board registered on (the window manager's, or the one given).
    KS50::TScript* script_ = nullptr;

private:
    bool scene_target_named(const KS50::TString& target, bool resume) const;
    bool scene_target_playable(const KS50::TString& target) const;
    // The names of a list of scene names, in order.
    static std::vector<KS50::TString> target_words(const KS50::TString& target);
    // No scene loaded can be played (`target` was asked for): the change to the first level,
    // once, unless that is the level that loaded; false when there is none to make.
    bool play_first_level(const KS50::TString& target);
    void register_states();
    void count_reject_texts();
    void place_on_window(const char* window_name, ent_2d& target);
    void load_default_sounds();
    // The play-metric timers of the scene and the session (1 running, 0 stopped).
    void play_timers_set(int running);
    void metrics_set(const char* key, int value);
    void metrics_set(const char* key, const KS50::TString& value);

    KS50::TString current_scene_name_;
    std::unique_ptr<message_mngr> message_manager_;
    std::unique_ptr<msg_registry> message_set_;
    allow_click_counter click_gate_;
    click_gate_filter gate_filter_{click_gate_};
    std::map<KS50::TString, std::unique_ptr<scene>> scenes;
    std::vector<game_manager*> managers;
    object_sound sounds_[kSoundSlotCount];
    // Serves the sound half of the commands; its registry is the script sounds and its cue
    // sounds the sting, mini_good, mini_bad and lillith slots.
    sound_commands sound_commands_{commands, *this};
    KS50::TRuntimeRandom reject_random_;
    bool debug_menus_made_ = false;
    // A scene was gone to and has not been drawn since: its first frame is marked.
    bool scene_first_draw_pending_ = false;
    // The first level was gone to for want of a scene to play, and no scene has been since.
    bool first_level_sought_ = false;
};

// The board with scene objects on a 2-D screen: the object kinds and its board messages, the
// description box and the inventory's room.
class board_2d : public board {
public:
    board_2d();
    ~board_2d() override;

    void register_script() override;
    bool inventory_has_room(int& count) override;
    bool add_to_inventory(entity* object, float x, float y) override;
    std::unique_ptr<sprite_manager> create_sprite_manager() override;

    // The board's own messages of the sprite objects and the conversations.
    msg_cur_sprite cur_sprite_message;
    msg_blend_mode_set blend_mode_message;
    msg_change_speaker_image change_speaker_image_message;
    msg_goto_plot_node goto_plot_node_message;
    msg_tooltip_set tooltip_set_message;

protected:
    // A board with its own kind of inventory bar (the game's sliding one).
    explicit board_2d(std::unique_ptr<inventory_manager> bar);

private:
    std::unique_ptr<inventory_manager> own_inventory_;
};
