/*
 * Runs the adventure game's play: it owns the scenes, the save modules, the script commands and
 * the sounds, and ties them to the windows. After a setup, start_session loads a level's scenes
 * and enter_saved_scene picks the one to enter. Each frame, update steps the loading or saving
 * first and the game when that is idle; pre_draw and draw then show the result. Scene changes are
 * requested as flags and carried out by the top-level states, with a save in between. Managers and
 * the inventory are borrowed pointers, so the destructors detach them in a strict order.
 */
#include "game/flow/board.h"

#include <algorithm>

#include <lua.hpp>

#include "core/files/file_index.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/lua_tstring.h"
#include "core/script/script.h"
#include "core/sound/sound_manager.h"
#include "core/text/format.h"
#include "core/window/modal_window.h"
#include "core/window/platform_services.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/game_options.h"
#include "game/flow/inventory_manager.h"
#include "game/flow/music_manager.h"
#include "game/flow/metrics.h"
#include "game/flow/pers_io_files.h"
#include "game/flow/profiles.h"
#include "game/flow/scene.h"
#include "game/flow/somnar_cursor.h"
#include "game/flow/somnar_states.h"
#include "game/model/debug_mode.h"
#include "game/model/game_log.h"
#include "game/model/game_manager.h"
#include "game/model/game_string.h"
#include "game/model/mouse_state.h"
#include "game/model/path_helper.h"
#include "game/model/string_helpers.h"
#include "game/model/var_bind.h"
#include "game/objects/fx_commands.h"
#include "game/objects/sprite_manager_2d.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/msg_registry.h"
#include "game/objects/object.h"
#include "game/objects/object_kinds_2d.h"
#include "services/game_state/game_state.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "board";
constexpr const char* kMessagesMenu = "Messages";
constexpr const char* kRejectLabel = "generic_reject%02i";
// "%02i" names at most a hundred labels.
constexpr int kMaxRejectLabels = 100;
// As the value of a sound property this means silence, unlike an empty value, which means the
// default sound.
constexpr const char* kNoSound = "none";
constexpr const char* kMaterialsFile = "scenes/mats.lua";
constexpr const char* kMaterialSoundFolder = "sounds/mats/";
constexpr const char* kItemsFolder = "items/";
constexpr const char* kSoundFolderBase = "sounds/";
constexpr const char* kSceneSoundFolderBase = "sounds/escenas/";
constexpr const char* kInventoryWindow = "inventory";
constexpr const char* kGamingAreaWindow = "gaming_area";
constexpr const char* kPauseButton = "game_pause";
constexpr const char* kInventoryFull = "inventory_full";
constexpr const char* kItemUniqueEnough = "item_unique_enough";
constexpr const char* kInventoryFullTitle = "inventory_full_tit";
constexpr const char* kTutorialOn = "tutorial_on";
constexpr const char* kDialogTable = "gDialogTable";

// The requester's texts for set_dialog_texts.
struct dialog_texts {
    // Pointers to the caller's strings, because a protected call passes a single pointer. They
    // need to live just until that call returns.
    const KS50::TString* title;
    const KS50::TString* body;
};

// The dialog table's title and body, the table made first when no script made it (the
// requester's window script reads it, and would open with empty texts without it). The texts go
// in through the C API: a label is never pasted into Lua source, so one with quotes or line
// breaks shows as written. Run protected, and holding no object with a destructor: a refused
// block or a raising metamethod of a script's table ends here, where nothing is left behind.
int set_dialog_texts(lua_State* state) {
    // lua_cpcall hands its pointer over as light userdata, the one value on the new stack.
    const auto* texts = static_cast<const dialog_texts*>(lua_touserdata(state, 1));
    lua_pushstring(state, kDialogTable);
    // A raw read runs no metamethod a script may have put on its globals, and gives nil for a
    // missing name.
    lua_rawget(state, LUA_GLOBALSINDEX);
    if (!lua_istable(state, -1)) {
        // Whatever stood under the name is no table and is replaced. Pushing a second reference to
        // the new table lets rawset consume one and leave the other on top, so both branches reach
        // the fields below with the table at -1.
        lua_pop(state, 1);
        lua_newtable(state);
        lua_pushstring(state, kDialogTable);
        lua_pushvalue(state, -2);
        lua_rawset(state, LUA_GLOBALSINDEX);
    }
    KS50::lua_push_tstring(state, *texts->title);
    // The text is on top, so the table is at -2. lua_setfield pops the text, which brings the
    // table back to -1 for the next one.
    lua_setfield(state, -2, "title");
    KS50::lua_push_tstring(state, *texts->body);
    lua_setfield(state, -2, "body");
    return 0;
}

// Indexed by sound_slot, so the order here must follow that enum. The last two slots have no
// default file, and default_sound_file gives null for them.
const char* const kDefaultSoundFiles[board::kSoundSlotCount] = {
    "sounds/general/def_requester.ogg",
    "sounds/general/def_getting.ogg",
    "sounds/general/def_getting_arrive.ogg",
    "sounds/general/def_story.ogg",
    "sounds/general/def_click.ogg",
    "sounds/general/def_reject.ogg",
    "sounds/general/def_use.ogg",
    "sounds/general/def_item_pick.ogg",
    "sounds/general/def_note.ogg",
    "sounds/general/def_gem.ogg",
    "sounds/general/convers_bubble.ogg",
    "sounds/general/convers_hover.ogg",
    "sounds/general/sting.ogg",
    "sounds/general/mini_good.ogg",
    "sounds/general/mini_bad.ogg",
    "sounds/general/lillith.ogg",
    nullptr,
    nullptr,
};
// The four slots from the sting on are the sound commands' cue sounds.
constexpr int kFirstCueSlot = board::kSoundSting;

// Null without a window manager; callers test for it, as the windowed setup does before it touches
// anything.
KS50::TScript* WindowScript() {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    return windows != nullptr ? windows->GetScript() : nullptr;
}

// Changes the enabled bit alone and keeps the window's other flags. A null window is accepted, so
// callers need not ask whether the pause button was found.
void SetEnabled(KS50::TWindow* window, bool on) {
    if (window == nullptr) {
        return;
    }
    const std::uint32_t flags = window->GetFlags();
    window->SetFlags(on ? flags | KS50::kWindowEnabled : flags & ~KS50::kWindowEnabled);
}

void PauseAllSounds(bool paused) {
    if (KS50::TSoundManager* sounds = KS50::TSoundManager::Get()) {
        sounds->PauseGroup(paused, KS50::TSoundManager::kAllGroups);
    }
}

}  // namespace

// --- Tasks ------------------------------------------------------------------------------------

void pers_task_board_load::run() {
    // Runs on the task given to start_load, once the scenes exist that enter_saved_scene chooses
    // among.
    game.enter_saved_scene();
}

void pers_task_board_save::run() {
    game.after_save();
}

void pers_task_board_close::run() {
    if (game.metrics_on) {
        // Recorded before the quit is posted, while the board and its current scene still stand.
        game.record_scene_left();
    }
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        platform->PostQuit(0);
    }
}

void pers_task_board_menu::run() {
    if (game.metrics_on) {
        // Recorded before the game's modal window is popped, for the same reason as when the
        // program closes.
        game.record_scene_left();
    }
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        windows->PopModalWindow(board::kGameModal);
    }
}

void pers_task_game_over::run() {
    game.game_over();
}

// --- Construction -----------------------------------------------------------------------------

const char* board::default_sound_file(sound_slot slot) {
    // The range is tested first, so a slot number from outside the enum gives null instead of a
    // read past the table.
    return slot >= 0 && slot < kSoundSlotCount ? kDefaultSoundFiles[slot] : nullptr;
}

// The modules get pointers to the board and to each other, and the lookup given to patch captures
// this. The board must therefore stay at one address for its whole life.
board::board() : scene_items(std::make_unique<scene_item_list>()) {
    scene_entity.owner_board = this;
    scenes_module.owner = this;
    spec_module.scenes_module = &scenes_module;
    spec_module.owner = this;
    items_module.owner = this;
    state_module.owner = this;
    state_module.spec_module = &spec_module;
    patch.level_lookup_set([this](const TString& scene) { return level_of(scene); });
}

board::~board() {
    // Scenes first: their objects leave the registry, the entity layer and the message
    // manager's reach while the board still stands.
    if (ui_layer != nullptr && scene_layer >= 0) {
        ui_layer->layer_clear(scene_layer);
    }
    // Cleared before the scenes go, so nothing that runs during their destruction finds a scene
    // half gone through these pointers.
    current_scene = loading_scene = nullptr;
    if (ui_layer != nullptr && somnar_cursor::get().container_get() == ui_layer) {
        // The cursor is shared by the whole program and would otherwise keep following entities in
        // a layer this board no longer serves. The test leaves it alone when it already follows
        // another layer.
        somnar_cursor::get().container_set(nullptr);
    }
    // Each scene lets go of its objects in the entity layer, the drag and the registry.
    scenes.clear();
    scene_items.reset();
    if (ui_layer != nullptr) {
        // These entities belong to the board or were lent to it, not to a scene, so clearing the
        // scenes did not take them out of the layer. For a board_2d the inventory is already null
        // here, because its own destructor ran first.
        const ent_2d* area = &scene_entity;
        const ent_2d* breaks = &break_manager;
        const ent_2d* held = inventory;
        ui_layer->entities_forget([area, breaks, held](const ent_2d* entity) {
            return entity == area || entity == breaks || (held != nullptr && entity == held);
        });
    }
    if (ui_layer != nullptr && break_manager.input_layer >= 0) {
        ui_layer->layer_clear(break_manager.input_layer);
    }
    if (debug_menus_made_) {
        board_window_links& links = board_window_links::get();
        links.debug_menus_remove();
        links.menu_remove(kMessagesMenu);
    }
    // Only the windowed setup takes these slots from path_helper, so slot numbers that are not
    // above zero are passed over.
    for (int slot : {scene_folder, scene_sound_folder, common_folder, common_sound_folder}) {
        if (slot > 0) {
            path_helper::folder_clear(slot);
        }
    }
    if (metrics_on) {
        // Zero stops the session timer that setup started with 1.
        metrics_set("SessionPlayTime", 0);
    }
    // The register lets go of the script's sounds before they go.
    sounds_module.sounds.clear();
    sound_commands_.sounds().clear();
    // Managers still attached hear nothing more from this board, and none is left pointing at it.
    for (game_manager* manager : managers) {
        manager->detach();
    }
    managers.clear();
    scenes_module.unload();
}

// The setup without windows: it uses the script and message manager it is given and makes no
// layers, folders, levels or tooltip. Code that runs after it has to accept a null ui_layer,
// pause_button and tooltip.
void board::setup(KS50::TScript& script, std::unique_ptr<message_mngr> manager) {
    game_log(kChannel, "init");
    script_ = &script;
    message_manager_ = std::move(manager);
    commands.register_script_commands(script, this);
    register_fx_commands(script.GetState(), &commands);
    register_states();
    // A request is only queued and takes effect when the states next process their requests. The
    // states must be registered before it.
    states.request_state(state_manager::kTopLevel, kStateMenu, false, 0);
    flags.do_not_disturb = script.GetGlobalNumber("do_not_disturb") == 1;
    // The music companions read their tables from the given script, not the window manager's.
    ambient.script_set(&script);
    patch.script_set(&script);
    splash.script_set(&script);
}

// The full setup for a game in its window. Its order matters: the script comes before whatever
// reads tables from it, the message manager before register_script, and the gaming area's place
// before the break manager that copies it.
void board::setup(const TString& save_set, const TString& level_table_name) {
    game_log(kChannel, "init");
    KS50::TScript* script = WindowScript();
    if (script == nullptr) {
        game_log(kChannel, "No window script: the board stays unset");
        // Nothing has been changed yet at this point, so a board without a window script is left
        // as the constructor made it.
        return;
    }
    script_ = script;
    set_name = save_set;
    board_window_links& links = board_window_links::get();

    scene_folder = path_helper::folder_add();
    scene_sound_folder = path_helper::folder_add();
    common_folder = path_helper::folder_add();
    common_sound_folder = path_helper::folder_add();
    commands.register_script_commands(*script, this);
    register_fx_commands(script->GetState(), &commands);
    register_states();
    states.request_state(state_manager::kTopLevel, kStateMenu, false, 0);
    // The pointer follows the entity under it in this layer.
    somnar_cursor::get().container_set(ui_layer);
    // The common folders are set once here. The two scene slots are turned to another folder at
    // every change of scene.
    path_helper::folder_set(common_folder, kCommonFolder);
    path_helper::folder_set(common_sound_folder, kCommonSoundFolder);

    load_materials();
    // The scene slots point at the shared items while scene_items loads, and stay there until
    // set_current_scene turns them to a scene's own folders.
    path_helper::folder_set(scene_folder, TString(kSceneFolderBase) + kItemsFolder);
    path_helper::folder_set(scene_sound_folder, TString(kSoundFolderBase) + kItemsFolder);
    scene_items->load(*this);

    if (ui_layer != nullptr) {
        // Both layers share the board's gate filter. Without a ui_layer the indexes keep their
        // starting values, which is why the destructor tests for at least zero before it clears a
        // layer.
        scene_layer = ui_layer->layer_add(&gate_filter_);
        overlay_layer = ui_layer->layer_add(&gate_filter_);
    }
    count_reject_texts();
    progress_bar.load();
    progress_bar.set_visible(true);
    load_levels(levels, *script, TString(kSceneFolderBase) + kLevelsFile);

    pers.init(save_set, level_table_name, script);
    // A player's files go with the player, and follow a new name.
    profiles::get().set_on_delete_user(&delete_user_files);
    // Both hooks are plain functions without a pointer to the board, so they stay valid after it
    // has gone.
    profiles::get().set_on_rename_user(&rename_user_files);
    register_pers_modules();
    pers.progress = &progress_bar;
    pers.owner = this;
    // Takes both debug mode and the script's own switch, so a player's run never gets the plain
    // copies.
    pers.plain_copies = debug_mode() && script->GetGlobalNumber("persistence_files") == 1;

    message_set_ = std::make_unique<msg_registry>();
    message_manager_ = std::make_unique<message_mngr_realm>(&registry);
    message_set_->register_messages(*message_manager_);
    if (debug_mode()) {
        links.menu_add(kMessagesMenu, std::make_unique<message_menu_cb>(message_manager_.get()));
        links.debug_menus_create(*script);
        // Remembered because goto_scene builds the macros menu and the destructor removes the
        // debug menus just where they were made.
        debug_menus_made_ = true;
        message_manager_->dump_to_file();
        // The realm check runs in debug mode only; the other branch turns it off explicitly.
        message_manager_->realm_check = true;
    } else {
        message_manager_->realm_check = false;
    }
    register_entity_kind_parents(*message_manager_);
    register_object_kind_parents(*message_manager_);

    if (inventory != nullptr) {
        place_on_window(kInventoryWindow, *inventory);
    }
    // Gives scene_entity the window's place and size. This has to precede break_manager.setup
    // below, which is passed these numbers by value and would otherwise get the old area.
    place_on_window(kGamingAreaWindow, scene_entity);
    if (ui_layer != nullptr) {
        if (inventory != nullptr) {
            ui_layer->drag_get().target_add(inventory);
        }
        ui_layer->drag_get().target_add(&scene_entity);
    }
    if (inventory != nullptr) {
        inventory->attach(this);
    }
    music.load(*script);
    load_default_sounds();

    description_box.conf_load(*script);
    pause_count = 0;
    // Without a layer a plain tooltip is made, so after this setup the pointer is not null either
    // way.
    tooltip = ui_layer != nullptr ? links.tooltip_make(*ui_layer, *script)
                                  : std::make_unique<board_tooltip>();
    // Either window may be missing: the button is then null and SetEnabled ignores it, while the
    // links are handed the null game window as it is.
    game_window = links.game_window_find();
    pause_button = game_window != nullptr ? game_window->FindChild(kPauseButton, -1) : nullptr;
    if (pause_button != nullptr) {
        // The board keeps the button for the whole game: a scene script's DestroyWindow of it
        // would leave the board pausing a window gone.
        pause_button->SetPartOf(game_window, KS50::TPart::kHeld);
    }
    // Comes after the message manager is made, because board_2d adds its own messages to it here.
    register_script();
    flags.do_not_disturb = script->GetGlobalNumber("do_not_disturb") == 1;
    splash.skip_animations =
        debug_mode() && script->GetGlobalNumber("skip_animations_numeric") != 0;

    for (screen_fader* curtain : {&story_curtain, &transition_curtain}) {
        curtain->fading_enabled = true;
        curtain->load_textures();
    }
    // Textures must be loaded before one of them is selected.
    story_curtain.select_texture(0);
    break_manager.setup(this, ui_layer, &gate_filter_, scene_entity.x, scene_entity.y,
                        scene_entity.width, scene_entity.height);
    if (ui_layer != nullptr && links.menu_bar_exists()) {
        links.menu_bar_attach(*ui_layer);
    }
    video.attach(this);
    if (metrics_on) {
        // Any stored value other than zero is reported as 1, so the metric is 0 or 1.
        metrics_set("FullScreenMode", profiles::get_user_int("fullscreen", 0) != 0 ? 1 : 0);
        metrics_set("SessionPlayTime", 1);
    }
}

void board::load_materials() {
    // Emptied first, so a file that fails to run leaves no sounds from an earlier load behind.
    materials.clear();
    if (script_ == nullptr || !script_->DoFile(kMaterialsFile)) {
        return;
    }
    if (std::unique_ptr<KS50::TLuaTable> mats = script_->GetGlobalTable("mats")) {
        std::unique_ptr<KS50::TLuaObjectWrapper> key;
        // Next hands the key back through its argument and gives null at the end of the table,
        // which ends the loop.
        while (std::unique_ptr<KS50::TLuaObjectWrapper> value = mats->Next(&key)) {
            if (key != nullptr) {
                // The table maps a material to a file name: mats.wood = "knock.ogg" is kept as
                // wood to "sounds/mats/knock.ogg". material_sound reads it and gives the empty
                // text for a material not listed.
                materials[key->ToString()] = TString(kMaterialSoundFolder) + value->ToString();
            }
        }
    }
}

void board::register_pers_modules() {
    pers.add_module(&spec_module);
    pers.add_module(&lv_module);
    pers.add_module(&scenes_module);
    pers.add_module(&sounds_module);
    pers.add_module(&items_module);
    pers.add_module(&state_module);
}

void board::register_states() {
    // Both setups call this, so a board that already has its states keeps them instead of adding a
    // second set.
    if (states.state_count() > 0) {
        return;
    }
    add_state(std::make_unique<menu_state>(), "menu", kStateMenu);
    add_state(std::make_unique<game_state>(), "game", kStateGame);
    add_state(std::make_unique<end_state>(), "end", kStateEnd);
    add_state(std::make_unique<start_state>(), "start", kStateStart);
    add_state(std::make_unique<break_state>(), "break", kStateBreak);
    add_state(std::make_unique<dragging_state>(), "dragging", kStateDragging);
}

void board::add_state(std::unique_ptr<somnar_state> added, const char* name, int index) {
    if (added) {
        // The owner is set before the move, after which added is null and the state belongs to the
        // state manager.
        added->owner_board = this;
        states.add_state(std::move(added), name, index);
    }
}

void board::count_reject_texts() {
    // The first label past the run is probed, not looked up: a lookup would log it missing at
    // every start. Without a string table nothing exists.
    generic_reject_count = 0;
    // Counts an unbroken run from 00. With generic_reject00 to generic_reject02 present and 03
    // missing the count is 3, and a label 04 after the gap is not reached. Format is called just
    // for numbers 0 to 99.
    while (generic_reject_count < kMaxRejectLabels &&
           game_string_exists(KS50::Format(kRejectLabel, generic_reject_count))) {
        ++generic_reject_count;
    }
}

void board::place_on_window(const char* window_name, ent_2d& target) {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TModalWindow* top = windows != nullptr ? windows->GetTopModal() : nullptr;
    KS50::TWindow* window = top != nullptr ? top->FindChild(window_name, -1) : nullptr;
    if (window == nullptr) {
        // Without the window the target keeps the place and size it had. Just the topmost modal is
        // searched, so the game's own must be on top when setup runs.
        return;
    }
    // The target takes over the window's screen rectangle: one from (10, 20) to (110, 70) gives a
    // size of 100 by 50 and a corner at (10, 20).
    const KS50::TRect rect = window->GetScreenRect();
    target.size_set(rect.Width(), rect.Height());
    target.pos_corner_set(static_cast<float>(rect.left), static_cast<float>(rect.top));
}

void board::load_default_sounds() {
    // Stops before the sting, since sound_commands_ loads the four cue sounds. The slots without a
    // file come after it too, so load is never given a null name here.
    for (int slot = 0; slot < kFirstCueSlot; ++slot) {
        sounds_[slot].load(kDefaultSoundFiles[slot], false);
    }
    sound_commands_.load_cue_sounds();
}

object_sound& board::default_sound(sound_slot slot) {
    // The cue slots lead to the objects held by sound_commands_, so the board and the script's
    // sound commands play the same ones. Other numbers index the board's own array, and one out of
    // range gives the activation sound, so callers always get a real object.
    switch (slot) {
        case kSoundSting:
            return sound_commands_.cue_sound(sound_commands::kCueSting);
        case kSoundMiniGood:
            return sound_commands_.cue_sound(sound_commands::kCueGood);
        case kSoundMiniBad:
            return sound_commands_.cue_sound(sound_commands::kCueBad);
        case kSoundLillith:
            return sound_commands_.cue_sound(sound_commands::kCueLillith);
        default:
            return sounds_[slot >= 0 && slot < kSoundSlotCount ? slot : kSoundActivation];
    }
}

// Takes 1 to let the two play timers run and 0 to stop them, as pause and resume do.
void board::play_timers_set(int running) {
    if (metrics_on) {
        metrics_set("ScenePlayTime", running);
        metrics_set("SessionPlayTime", running);
    }
}

// Does nothing without a game state. It does not look at metrics_on, so a caller that wants the
// value sent only with metrics on has to test that itself.
void board::metrics_set(const char* key, int value) {
    if (KS50::TGameState* state = KS50::TGameState::Get()) {
        state->SetIntValue(key, value);
    }
}

void board::metrics_set(const char* key, const TString& value) {
    if (KS50::TGameState* state = KS50::TGameState::Get()) {
        state->SetValue(key, value);
    }
}

// --- Per frame --------------------------------------------------------------------------------

void board::update() {
    // Loading and saving advance one step per frame, before anything else. While the status is not
    // idle the rest of the frame is left out, so scripts, managers and states do not act on a game
    // half loaded or half written.
    pers_status = pers.step();
    if (pers_status != pers_manager::kIdle) {
        SetEnabled(pause_button, false);
        return;
    }
    SetEnabled(pause_button, true);
    splash.update();
    if (music_enabled && music.manager() != nullptr) {
        music.manager()->update();
    }
    ambient.update();
    if (board_window_links::get().video_playing()) {
        // A playing video stops the scene, the managers and the states, while the splash, the
        // music and the ambient sound above have had their turn.
        return;
    }
    if (current_scene != nullptr) {
        current_scene->pointer_step();
        // A manager may leave the board while it updates.
        const std::vector<game_manager*> stepped = managers;
        for (game_manager* manager : stepped) {
            manager->update();
        }
    }
    // Requested state changes happen in here and can replace or remove the current scene, so the
    // pointer is tested again below instead of relying on the test above.
    states.update();
    if (current_scene != nullptr) {
        description_box.update();
        if (inventory != nullptr) {
            inventory->update();
        }
    }
}

void board::pre_draw() {
    if (board_window_links::get().video_playing()) {
        return;
    }
    // A refused save's notice waits over the scene as the player left it, not over whatever
    // lies under the game window.
    const bool scene_shown =
        pers_status == pers_manager::kIdle || pers_status == pers_manager::kSaveFailed;
    if (scene_shown && current_scene != nullptr) {
        current_scene->draw();
        if (scene_first_draw_pending_) {
            // goto_scene sets this flag, so the mark is made once per scene change, at the first
            // frame that really draws the scene.
            scene_first_draw_pending_ = false;
            // Among a played script's marks, so the program benchmark can tell a scene
            // change's loading from its curtain's fades.
            if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
                platform->MarkScriptFrame(KS50::TString("drawn_") + current_scene->name);
            }
        }
    }
    // Updated outside the scene's conditions, so a fade goes on while a load or save keeps the
    // scene from being drawn.
    transition_curtain.update();
}

void board::draw() {
    if (inventory != nullptr) {
        // Stands before the test for a video, so the inventory is drawn even while one plays.
        inventory->draw();
    }
    if (board_window_links::get().video_playing()) {
        return;
    }
    const std::vector<game_manager*> drawn = managers;
    // During a load or save the managers alone are drawn; the description box, a dragged item and
    // the tooltip belong to play and stay away.
    if (pers_status != pers_manager::kIdle) {
        for (game_manager* manager : drawn) {
            manager->draw();
        }
        return;
    }
    description_box.draw();
    // The order here is the stacking order: the managers cover the description box, the dragged
    // item covers the managers, and the tooltip comes on top.
    for (game_manager* manager : drawn) {
        manager->draw();
    }
    // With no pointer shown, the item hanging on it is not drawn either.
    if (ui_layer != nullptr && cursor_manager::get().current() != cursor_manager::kNoPointer) {
        ui_layer->drag_get().draw_dragged();
    }
    if (current_scene != nullptr && tooltip) {
        const mouse_state& mouse = mouse_state::get();
        tooltip->draw(mouse.x, mouse.y);
    }
}

// --- Scenes -----------------------------------------------------------------------------------

void board::goto_scene(const TString& scene_name, bool run_on_enter) {
    scene* target = find_scene(scene_name);
    if (target == nullptr) {
        game_log(kChannel, "Cannot go to scene %s: it is not loaded", scene_name.CStr());
        // Nothing has been changed yet, so the player stays in the current scene.
        return;
    }
    // The second argument has the opposite sense: it is true when the scene is entered without its
    // on_enter.
    on_goto_scene(scene_name, !run_on_enter);
    // A scene is being played now, so play_first_level may be tried again should a later load
    // leave nothing to play.
    first_level_sought_ = false;
    game_log(kChannel, "Going to scene %s%s", scene_name.CStr(),
             run_on_enter ? " (executing on_enter)" : "");
    if (music_enabled) {
        music.scene_entered(scene_name, true);
    }
    // Must come before run_on_enter, whose script looks up names among the current scene's objects
    // and files in its folders.
    set_current_scene(target, false);
    scene_first_draw_pending_ = true;
    if (run_on_enter) {
        target->run_on_enter();
    }
    target->enter_layer();
    pers.restart = false;
    // This only looks for a loaded atmosphere. create_scene has preloaded it, so entering a scene
    // reads no sound folder for it.
    ambient.scene_changed(scene_name);
    patch.scene_entered(scene_name);
    // A copy, because a manager may leave the board while it is being told.
    const std::vector<game_manager*> told = managers;
    for (game_manager* manager : told) {
        manager->scene_changed(scene_name);
    }
    if (debug_menus_made_) {
        board_window_links::get().macros_menu_build(scene_name);
    }
    // current_scene_name_ still holds the scene that was left; it is replaced on the last line.
    // The first scene of a board and a re-entry of the same one record no change.
    if (current_scene_name_.IsNotEmpty() && current_scene_name_ != scene_name && metrics_on) {
        metrics_set("Area", level_of(current_scene_name_));
        metrics_set("SceneLeft", current_scene_name_);
        metrics_set("WentTo", scene_name);
        metrics_scene_change_record();
        metrics_scene_pieces(current_scene);
    }
    current_scene_name_ = scene_name;
}

void board::set_current_scene(scene* target, bool keep_level) {
    // Both pointers move together: new sounds are filed under loading_scene first, so it must not
    // stay on another scene. A null target is allowed; it leaves no scene and keeps the folders
    // where they were.
    current_scene = loading_scene = target;
    if (ui_layer != nullptr) {
        // A lock set by the scene before must not shut out input in this one.
        ui_layer->lock_set(false);
    }
    if (target != nullptr) {
        path_helper::folder_set(scene_folder, TString(kSceneFolderBase) + target->name + "/");
        path_helper::folder_set(scene_sound_folder,
                                TString(kSceneSoundFolderBase) + target->name + "/");
    }
    // Names resolve among the objects of the scene shown (and the scene items).
    registry.context = target;
    scene_entity.show(target);
    if (target != nullptr && flags.script_callbacks && !keep_level) {
        // The level's tables are switched with the scene, unless the caller keeps them or script
        // callbacks are off.
        scenes_module.switch_level(target->name);
    }
}

void board::restore_current_scene(const TString& name) {
    // Sets the pointers and folders without entering: no on_enter, no music or ambient change, and
    // the managers are not told. A name that is not loaded gives no current scene.
    set_current_scene(find_scene(name), false);
}

scene* board::find_scene(const TString& name) const {
    auto found = scenes.find(name);
    return found != scenes.end() ? found->second.get() : nullptr;
}

scene* board::create_scene(const TString& name) {
    auto found = scenes.find(name);
    if (found != scenes.end()) {
        game_log(kChannel, "Scene %s is made again: the loaded one goes", name.CStr());
        // The board's pointers are cleared before erase destroys the scene; in the other order
        // they would dangle during its destructor.
        drop_scene(found->second.get());
        scenes.erase(found);
    }
    auto made = std::make_unique<scene>(name);
    made->owner = this;
    // The plain pointer is taken before the move, and stays valid as the map owns the scene
    // through a unique_ptr.
    scene* kept = made.get();
    scenes[name] = std::move(made);
    ambient.preload(name);
    return kept;
}

scene* board::scene_at(int n) const {
    // Covers an empty map too: the count is then 0 and every n is out of range. Positions follow
    // the map's order by name, so adding or deleting a scene can shift them.
    if (n < 0 || n >= scene_count()) {
        return nullptr;
    }
    auto it = scenes.begin();
    std::advance(it, n);
    return it->second.get();
}

void board::delete_scene(const TString& name) {
    if (music_enabled) {
        music.release();
    }
    auto found = scenes.find(name);
    if (found == scenes.end()) {
        return;
    }
    game_log(kChannel, "Deleting scene %s.", name.CStr());
    // The scenes module forgets the scene while it still exists, then the board's pointers go, and
    // the erase comes last.
    scenes_module.forget_scene(name);
    drop_scene(found->second.get());
    scenes.erase(found);
}

// Clears pointers that still name this scene and destroys nothing itself; the caller erases the
// scene afterwards. The scene layer is emptied only when the doomed scene is the one shown, as it
// holds another scene's entities otherwise.
void board::drop_scene(const scene* doomed) {
    if (current_scene == doomed) {
        current_scene = nullptr;
        if (ui_layer != nullptr && scene_layer >= 0) {
            ui_layer->layer_clear(scene_layer);
        }
    }
    if (loading_scene == doomed) {
        loading_scene = nullptr;
    }
    if (registry.context == doomed) {
        registry.context = nullptr;
    }
}

void board::forget_scene_sounds(const scene* doomed) {
    sounds_module.remove_scene(doomed);
}

void board::forget_scene_objects(const scene* doomed) {
    // The break queue keeps no object of a scene that goes.
    break_manager.scene_forget(doomed);
    // Nor does the inventory: a scene object picked up leaves the bar (or its flight) with
    // its scene.
    if (inventory != nullptr && doomed != nullptr) {
        // Removing an item changes the inventory and not the scene's own list, so the walk stays
        // valid. The scene keeps owning the object throughout.
        for (const std::unique_ptr<object>& item : doomed->objects) {
            if (inventory->index_of(item.get()) != -1) {
                inventory->remove_item(item.get());
                game_log(kChannel, "Item %s leaves the inventory with its scene %s",
                         item->name.CStr(), doomed->name.CStr());
            }
        }
    }
    // The entity layer lets go of the scene's objects while they are whole: a drag into or out
    // of the scene ends without asking them anything. Entries are compared, never read: the
    // layer may still list entities that are gone.
    if (ui_layer == nullptr || doomed == nullptr) {
        return;
    }
    std::vector<const ent_2d*> gone;
    for (const std::unique_ptr<object>& item : doomed->objects) {
        gone.push_back(item.get());
    }
    // binary_search below needs the addresses in order. Sorting once keeps the test cheap for each
    // entity the layer asks about, even in a scene with many objects.
    std::sort(gone.begin(), gone.end());
    ui_layer->entities_forget([&gone](const ent_2d* entity) {
        return std::binary_search(gone.begin(), gone.end(), entity);
    });
}

void board::unload_all_scenes() {
    // The names are copied because delete_scene erases from the map, which would break a walk over
    // it and destroy the very key passed as the name.
    std::vector<TString> names;
    for (const auto& entry : scenes) {
        names.push_back(entry.first);
    }
    for (const TString& name : names) {
        delete_scene(name);
    }
    if (metrics_on) {
        metrics_set("ScenePlayTime", 0);
    }
}

void board::after_save() {
    // request_scene_change sets this flag. Unloading waits for the save, so the scenes are written
    // before they go.
    if (flags.next_scene_unload) {
        unload_all_scenes();
    }
}

bool board::scene_target_valid(const TString& target, bool resume) const {
    // The empty target passes the first test just for a resume, and has no scene to try in the
    // second.
    return scene_target_named(target, resume) &&
           (target.IsEmpty() || scene_target_playable(target));
}

bool board::scene_target_named(const TString& target, bool resume) const {
    // A target is tried in turn as one loaded scene, as a level of the groups table, and as a list
    // of scene names.
    if (find_scene(target) != nullptr ||
        (levels.groups_table && levels.groups_table->GetTable(target))) {
        return true;
    }
    bool any = false;
    for (const TString& word : target_words(target)) {
        // Each word must be a safe name and either loaded or known to a level. One bad word
        // refuses the whole target, so a list is never carried out in part.
        if (!scene_name_safe(word) ||
            (find_scene(word) == nullptr && levels.group_of_scene.count(word) == 0)) {
            return false;
        }
        any = true;
    }
    // Nothing named: only the reload of the saved game, where the saved scenes take over.
    return any || resume;
}

bool board::scene_target_playable(const TString& target) const {
    if (find_scene(target) != nullptr) {
        return scene_playable(target);
    }
    // A level is replaced by the scenes it lists; any other target is split into words.
    const std::vector<TString> names = levels.groups_table && levels.groups_table->GetTable(target)
                                           ? level_scenes(target)
                                           : target_words(target);
    // One playable scene is enough, and the rest may be missing. An empty list gives false, so
    // callers test for the empty target before they ask.
    return std::any_of(names.begin(), names.end(),
                       [this](const TString& name) { return scene_playable(name); });
}

bool board::scene_playable(const TString& name) const {
    // A loaded scene has shown whether its script runs; another one must have its script at
    // least (a folder an update removed while the levels still name it has none).
    if (const scene* loaded = find_scene(name)) {
        return !loaded->loaded_empty;
    }
    const TString path = scenes_module.scene_script_path(name);
    return path.IsNotEmpty() && KS50::FileExists(path);
}

std::vector<TString> board::target_words(const TString& target) {
    std::vector<TString> words;
    int position = 0;
    while (position >= 0) {
        const TString word = next_word(target, position);
        // A negative position means the word just read was the last. It is still added below, and
        // the loop ends after it; otherwise the position moves on by one before the next word.
        if (position >= 0) {
            ++position;
        }
        if (word.IsNotEmpty()) {
            words.push_back(word);
        }
    }
    return words;
}

void board::request_scene_change(const TString& target, bool unload, bool discard, bool resume) {
    if (!scene_target_named(target, resume)) {
        game_log(kChannel, "Scene change to \"%s\" refused: no such scene or level", target.CStr());
        return;
    }
    // The player stays where they are rather than stand in a scene with nothing to play.
    if (target.IsNotEmpty() && !scene_target_playable(target)) {
        game_log(kChannel,
                 "Scene change to \"%s\" refused: its script did not run or is missing, and "
                 "the player stays",
                 target.CStr());
        return;
    }
    // The flags are written after both refusals, so a refused request leaves a change already
    // pending as it was.
    flags.next_scene = target;
    flags.next_scene_unload = unload;
    flags.next_scene_discard = discard;
    flags.next_scene_restore = resume;
    flags.scene_change_pending = true;
    // The state "end" plays the first half of the change and "start" the second, so the scene does
    // not change inside this call.
    states.request_state(state_manager::kTopLevel, kStateEnd, false, 0);
}

bool board::start_session(const TString& level, bool restart, bool resume, bool sync) {
    // Kept for the change in progress; the load itself is given resume as an argument below.
    flags.next_scene_restore = resume;
    levels.select(level);
    if (levels.scene_list.empty()) {
        game_log(kChannel, "Level %s names no scene", level.CStr());
    }
    // Handed over before the load starts, as these are the level's scenes that
    // loaded_scene_to_play later searches.
    scenes_module.scene_names = levels.scene_list;
    if (!restart && !resume) {
        // A new game starts at the level's first scene. A restart or a resume leaves this alone.
        spec_module.current_scene =
            levels.scene_list.empty() ? TString() : levels.scene_list.front();
    }
    if (sync) {
        // The immediate load is given no task, so enter_saved_scene does not follow through
        // task_load as it does for the stepped load.
        pers.load_now(restart, resume);
    } else {
        pers.start_load(&task_load, restart, resume);
    }
    return true;
}

// Decides which loaded scene the player stands in and whether its entry script runs. A new game
// without saved data takes the level's first scene and runs on_enter. A resumed game goes back to
// its saved scene without it, unless that scene was replaced or cannot be played.
void board::enter_saved_scene() {
    // The saved current scene, else (nothing saved, or nothing of it read) the level's first.
    TString target = pers.has_saved_data ? spec_module.current_scene : TString();
    if (target.IsEmpty() && !levels.scene_list.empty()) {
        target = levels.scene_list.front();
    }
    // The player is never left in no scene while one is loaded: the scene entered instead is
    // one the player was not in, so its entry runs.
    bool entered_anew = spec_module.current_scene_replaced;
    const scene* found = find_scene(target);
    if (found == nullptr || found->loaded_empty) {
        // The first scene in the level's list that loaded with something in it, or the empty text.
        const TString loaded = loaded_scene_to_play();
        if (loaded.IsNotEmpty()) {
            game_log(kChannel,
                     found == nullptr ? "Scene \"%s\" is not loaded: the game goes on in %s"
                                      : "Scene \"%s\" loaded empty: the game goes on in %s",
                     target.CStr(), loaded.CStr());
            target = loaded;
            entered_anew = true;
        } else if (scene_count() > 0 && !flags.scene_change_pending && play_first_level(target)) {
            // The change to the first level has been asked for and the states carry it on, so no
            // scene is entered here.
            return;
        }
    }
    // Looked up again because the target may have been replaced above.
    found = find_scene(target);
    if (target.IsEmpty() || found == nullptr || found->loaded_empty) {
        game_log(kChannel, "No first scene to enter");
        return;
    }
    // A change the save caught after its first half (the state "start" restored) goes on with
    // its second: the player had left this scene, which is not entered again.
    if (flags.scene_change_pending && states.last_requested == kStateStart) {
        return;
    }
    // A restored game goes back into the scene it was saved in, whose entry ran when the player
    // came in. The load's own flag says so: a change the save caught clears the board's flag
    // for the scene that change enters.
    goto_scene(target, entered_anew || !(pers.resume && pers.has_saved_data));
    if (metrics_on) {
        const TString level = level_of(target);
        metrics_set("Area", level);
        metrics_set("Scene", level);
        // The timers start after goto_scene, so the time spent loading is not counted as play.
        play_timers_set(1);
        metrics_scene_pieces(current_scene);
    }
}

TString board::level_of(const TString& scene_name) const {
    return string_map_lookup(levels, scene_name);
}

std::vector<TString> board::level_scenes(const TString& level) const {
    std::vector<TString> names;
    std::unique_ptr<KS50::TLuaTable> listed =
        levels.groups_table && level.IsNotEmpty() ? levels.groups_table->GetTable(level) : nullptr;
    // Lua lists start at 1, and the first empty entry ends the walk: {"hall", "cellar"} gives two
    // names and stops at i = 3. Without the table listed is null and the loop does not run at all.
    for (int i = 1; listed; ++i) {
        const TString name = listed->GetStringAt(i, TString());
        if (name.IsEmpty()) {
            break;
        }
        names.push_back(name);
    }
    return names;
}

TString board::loaded_scene_to_play() const {
    // Follows the level's own order and not the map's order by name, so the fallback is the
    // earliest scene of the level that can be played.
    for (const TString& name : scenes_module.scene_names) {
        const scene* loaded = find_scene(name);
        if (loaded != nullptr && !loaded->loaded_empty) {
            return name;
        }
    }
    return TString();
}

bool board::play_first_level(const TString& target) {
    // Once only until a scene is played: the first level itself may have none to play.
    if (first_level.IsEmpty() || first_level_sought_ || level_of(target) == first_level) {
        return false;
    }
    // Set before the request and cleared by goto_scene, so a first level that has nothing to play
    // either does not ask for itself again and again.
    first_level_sought_ = true;
    game_log(kChannel, "No scene loaded can be played: the game goes on in its first level %s",
             first_level.CStr());
    // The level's stored progress stays: the save on the way out writes none of the empty
    // scenes, and the tables go with the change of level as at any door.
    request_scene_change(first_level, true, false, false);
    return true;
}

// --- Services ---------------------------------------------------------------------------------

void board::save_game(pers_task* task, bool with_marker) {
    // Items still flying are saved in their slots.
    if (inventory != nullptr) {
        inventory->finish_flights();
    }
    // The save advances in update, through pers.step, and the task says what follows it.
    pers.start_save(task, with_marker);
}

void board::pause(bool sounds_too) {
    // Pauses nest, and only the outermost one acts. Its sounds_too also decides for the inner
    // ones: after pause(false), an inner pause(true) leaves the sounds running, and resume will
    // not touch them.
    if (pause_count == 0) {
        pause_sounds = sounds_too;
        if (tooltip) {
            tooltip->hide();
        }
        hide_description();
        board_window_links::get().game_window_pause(game_window, true);
        SetEnabled(pause_button, false);
        if (sounds_too) {
            PauseAllSounds(true);
        }
        play_timers_set(0);
    }
    ++pause_count;
}

float board::frame_time() const {
    return board_window_links::get().game_window_frame_time(game_window);
}

void board::resume() {
    if (pause_count <= 0) {
        return;  // a resume without a pause would unbalance every later pair
    }
    // Inner resumes only count down. With two pauses the first resume leaves 1 and returns, and
    // the second reaches 0 and restarts the window.
    if (--pause_count > 0) {
        return;
    }
    board_window_links::get().game_window_pause(game_window, false);
    SetEnabled(pause_button, true);
    // In these two states the curtain belongs to a scene change under way, and hiding it would
    // show the scene in the middle of the change.
    const int last = states.last_requested;
    if (last != kStateEnd && last != kStateStart) {
        transition_curtain.fading_enabled = true;
        transition_curtain.hide();
    }
    // A pause screen hid the game's pointer; the one shown before it comes back.
    cursor_manager::get().restore_cursor(false);
    if (pause_sounds) {
        PauseAllSounds(false);
    }
    play_timers_set(1);
}

void board::enter_pause() {
    const bool dragging = ui_layer != nullptr && ui_layer->drag_get().active_get();
    if (dragging) {
        // The drag ends before the pause, so the item is not left hanging on the pointer under the
        // pause screen.
        ui_layer->drag_get().drag_cancel();
    }
    // A running break sequence ends too: the pause screen returns to plain play.
    if (dragging || states.last_requested == kStateBreak) {
        states.request_state(state_manager::kTopLevel, kStateGame, false, 0);
        // Processed at once rather than at the next states.update, so the board is in plain play
        // before the window is paused.
        states.process_requests();
    }
    pause(true);
}

void board::show_requester(const TString& body, const TString& title, float x, float y) {
    // Only a debug run can silence the boxes; a player sees them whatever the script's
    // do_not_disturb says.
    if (debug_mode() && flags.do_not_disturb) {
        return;
    }
    if (script_ != nullptr) {
        // Holds the addresses of the two parameters, which outlive the protected call below.
        dialog_texts texts{&title, &body};
        lua_State* state = script_->GetState();
        if (lua_cpcall(state, &set_dialog_texts, &texts) != 0) {
            game_log(kChannel, "the requester's texts were not set: %s",
                     lua_isstring(state, -1) ? lua_tostring(state, -1) : "an error");
            // A failed protected call leaves its error value on the stack, which would grow with
            // each failure. The requester still opens afterwards.
            lua_pop(state, 1);
        }
    }
    // A position makes the box a tutorial one, so (0, 0) stands for the plain requester and cannot
    // be used as a tutorial's place.
    const bool tutorial = x != 0 || y != 0;
    if (tutorial && profiles::get_user_int(kTutorialOn, 0) == 0) {
        // Tutorial boxes count as off when the player has no stored value, as the fallback is 0.
        return;
    }
    requester.body = body;
    requester.title = title;
    if (tutorial) {
        flags.tutorial_x = x;
        flags.tutorial_y = y;
        requester.window = kTutorialRequesterWindow;
    } else {
        requester.window = kRequesterWindow;
    }
    // Counts requests that got past the tests above, even where no window manager exists to show
    // them.
    ++requester.shown;
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        auto* modal = new KS50::TModalWindow;
        windows->PushModal(modal);
        windows->CreateWindowsFromFile(modal, requester.window);
    }
    default_sound(kSoundRequester).play();
}

void board::show_description(const TString& text) {
    description = text;
    description_shown = true;
    description_box.show(text);
}

void board::hide_description() {
    description = TString();
    description_shown = false;
    description_box.hide();
}

bool board::pick_item(entity* object_picked, float x, float y) {
    auto* item = dynamic_cast<object*>(object_picked);
    // Null for a null pointer as well as for an entity that is no object; neither can be picked.
    if (item == nullptr) {
        return false;
    }
    // -1 means not held. The number is taken before the item is added, because the test after
    // add_to_inventory must know whether it was there already.
    const int index = inventory != nullptr ? inventory->index_of(item) : -1;
    auto* as_item = dynamic_cast<obj_item*>(item);
    if (index != -1 && as_item != nullptr) {
        // Held or flying in already: one of a unique item is enough, another gains a use.
        if (as_item->unique) {
            describe(game_string(kItemUniqueEnough));
            return false;
        }
        // A second one of a common item adds a use to the one held, so 2 uses become 3 and no new
        // slot is taken.
        ++as_item->current_uses;
    }
    item->active_set(true);
    const bool ok = add_to_inventory(item, x, y);
    if (ok && index == -1 && as_item != nullptr) {
        // Only an item newly accepted gets its uses restored. For one held already this would wipe
        // out the use added above.
        as_item->uses_restore();
    }
    return ok;
}

TString board::random_reject_text() {
    const int r = reject_random_.Next();
    // Scales the draw to the count in whole numbers: with 6 texts a draw at half the range gives
    // 3, and the largest draw gives 5. With no texts counted the result is 0, so the label asked
    // for is generic_reject00.
    const int i = r * generic_reject_count / (KS50::TRuntimeRandom::kMax + 1);
    return game_string(KS50::Format(kRejectLabel, i));
}

object_sound* board::bind_sound_property(TString& property, var_bind_callback& binder,
                                         const char* name, object_sound* fallback, bool loop,
                                         std::unique_ptr<object_sound>& owned) {
    // Fills property from the script's declaration, so the tests below must follow it.
    declare_property(binder, name, &property, kVarString, "", "");
    if (property.IsEmpty()) {
        // The fallback stays with whoever lent it; owned is not set here.
        return fallback;
    }
    if (property == kNoSound) {
        return nullptr;
    }
    // The caller holds the sound through owned, and the scene's register and the return value are
    // plain pointers to it. They are good for as long as the caller keeps it.
    owned = std::make_unique<object_sound>();
    owned->load(property, loop);
    scene_sound_add(owned.get());
    return owned.get();
}

TString board::material_sound(const TString& material) const {
    auto found = materials.find(material);
    return found != materials.end() ? found->second : TString();
}

std::unique_ptr<sprite_manager> board::create_sprite_manager() {
    // The plain board draws no sprites and gives null; board_2d supplies a real manager.
    return nullptr;
}

std::unique_ptr<sprite_manager> board_2d::create_sprite_manager() {
    return std::make_unique<sprite_manager_2d>();
}

void board::run_object_callback(entity* target, KS50::TLuaFunction* function) {
    if (!flags.script_callbacks || function == nullptr) {
        return;
    }
    // Set before the call, so the script finds the object it is called for as the current one.
    set_current_object(target);
    function->Call(0);
}

void board::game_over() {
    pers.delete_set_files();
    // Switched off after the files are deleted, so the saves of a finished game do not come back.
    pers.enabled = false;
    if (KS50::TSoundManager* sounds = KS50::TSoundManager::Get()) {
        if (game_over_keeps_music) {
            // With the music kept, the effects and voice groups are stopped by name and the rest
            // play on over the end of the game.
            sounds->KillGroup(game_options::kEffectsGroup);
            sounds->KillGroup(game_options::kVoiceGroup);
        } else {
            sounds->KillGroup(KS50::TSoundManager::kAllGroups);
        }
    }
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        windows->PopModalWindow(kGameModal);
    }
    // The function below captures this copy of the name and not the board, so it does not depend
    // on the board still being there when it runs.
    const TString cleared = pers.set_name;
    end_game([cleared] { pers_manager::put_cleared(cleared); });
}

void board::end_game(const std::function<void()>& put_cleared) {
    profiles::store_for_user("The end of the game", put_cleared);
}

void board::save_and_return_to_menu() {
    metrics_set("SceneQuit", 1);
    // The save only starts here; task_menu pops the game window when it is done.
    save_game(&task_menu, true);
    unregister_script();
}

void board::save_and_quit() {
    metrics_set("SceneQuit", 1);
    // Same path as the return to the menu, but its task posts the quit. Both ways out save with
    // the marker, and the saves for a level change and a game over go without it.
    save_game(&task_close, true);
    unregister_script();
    if (metrics_on) {
        metrics_set("ScenePlayTime", 0);
    }
}

void board::save_then_game_over() {
    save_game(&task_game_over, false);
}

void board::save_for_level_change() {
    // task_save leads to after_save, which unloads the scenes when the pending change asks for it.
    save_game(&task_save, false);
}

void board::record_scene_left() {
    if (!metrics_on) {
        return;
    }
    metrics_set("SceneLeft", current_scene_name_);
    // An empty destination tells leaving the game apart from a move to another scene, where
    // goto_scene puts the new scene's name here.
    metrics_set("WentTo", TString());
    metrics_scene_pieces(current_scene);
    metrics_scene_change_record();
}

// --- Managers ---------------------------------------------------------------------------------

void board::add_manager(game_manager* manager) {
    // Null and a manager already listed are ignored, so one added twice is still updated once per
    // frame. The list does not own its managers.
    if (manager != nullptr &&
        std::find(managers.begin(), managers.end(), manager) == managers.end()) {
        managers.push_back(manager);
    }
}

void board::remove_manager(game_manager* manager) {
    // Harmless for a manager not in the list. A manager may call it from its own update, draw or
    // scene_changed, because those loops walk a copy.
    managers.erase(std::remove(managers.begin(), managers.end(), manager), managers.end());
}

// --- What the commands ask --------------------------------------------------------------------

TString board::game_text(const TString& id) const {
    return game_string(id);
}

void board::set_pointer(const TString& name) {
    cursor_manager::get().set_cursor_by_name(name);
}

int board::user_int(const TString& key, int fallback) const {
    return profiles::get_user_int(key, fallback);
}

void board::scene_watcher_set(const TString& scene_name,
                              std::unique_ptr<KS50::TLuaFunction> watcher) {
    scenes_module.set_scene_watcher(scene_name, std::move(watcher));
}

KS50::TLuaFunction* board::scene_watcher(const TString& scene_name) const {
    return scenes_module.scene_watcher(scene_name);
}

void board::save_table(const TString& blob, const TString& table_name) {
    pers.save_table(blob, table_name);
}

entity* board::object_find(const TString& name) {
    return object_map_find(&registry, nullptr, name);
}

entity* board::scene_object_find(const TString& name) {
    // Names the current scene as the place to search, where object_find passes none.
    return object_map_find(&registry, current_scene, name);
}

entity* board::inventory_item_at(int index) {
    return inventory != nullptr ? inventory->item_at(index) : nullptr;
}

int board::inventory_count() {
    return inventory != nullptr ? inventory->item_count() : 0;
}

void board::inventory_clear() {
    if (inventory != nullptr) {
        inventory->clear();
    }
}

void board::inventory_remove(entity* item) {
    if (inventory != nullptr) {
        inventory->remove_item(item);
    }
}

entity* board::dragged_get() {
    return ui_layer != nullptr ? ui_layer->drag_get().dragged_get() : nullptr;
}

void board::drag_cancel() {
    if (ui_layer != nullptr) {
        ui_layer->drag_get().drag_cancel();
    }
}

void board::scene_sound_add(object_sound* sound) {
    // Sounds made while a scene loads belong to that scene and not to the one still shown. The
    // current scene is used when none is loading.
    sounds_module.add_sound(loading_scene != nullptr ? loading_scene : current_scene, sound);
}

// --- board_2d ---------------------------------------------------------------------------------

board_2d::board_2d() : board_2d(std::make_unique<inventory_manager>()) {}

board_2d::board_2d(std::unique_ptr<inventory_manager> bar) : own_inventory_(std::move(bar)) {
    // The base class works with this plain pointer and own_inventory_ keeps the object alive. A
    // null bar gives a board without an inventory, which the methods here accept.
    inventory = own_inventory_.get();
}

board_2d::~board_2d() {
    // The inventory goes before the board's own tear-down walks the entity layer: the layer
    // and its drag targets let go of it while it is whole.
    if (ui_layer != nullptr && inventory != nullptr) {
        const ent_2d* going = inventory;
        ui_layer->entities_forget([going](const ent_2d* entity) { return entity == going; });
    }
    // own_inventory_ is destroyed after this body and before the base destructor runs. Without the
    // null, that destructor and the scenes it clears would reach into a freed inventory.
    inventory = nullptr;
}

void board_2d::register_script() {
    register_kind_table(object_kinds, kObjectKinds2d);
    // Without a message manager the object kinds are still registered, and just the messages are
    // left out.
    if (message_mngr* manager = messages()) {
        manager->add(&cur_sprite_message);
        manager->add(&blend_mode_message);
        manager->add(&change_speaker_image_message);
        manager->add(&goto_plot_node_message);
        manager->add(&tooltip_set_message);
    }
}

bool board_2d::inventory_has_room(int& count) {
    // Written in either case, as add_to_inventory uses the count as the new item's slot.
    count = inventory != nullptr ? inventory->item_count() : 0;
    if (inventory != nullptr && count < inventory->max_slots) {
        return true;
    }
    // Reached at the limit, so 12 items with max_slots at 12 are refused. The box gets no position
    // and is therefore the plain one.
    show_requester(kInventoryFull, kInventoryFullTitle, 0, 0);
    return false;
}

bool board_2d::add_to_inventory(entity* item, float x, float y) {
    if (inventory == nullptr || item == nullptr) {
        return false;
    }
    int slot = inventory->index_of(item);
    bool new_slot = false;
    if (slot == -1) {
        int count = 0;
        if (!inventory_has_room(count)) {
            return false;
        }
        // Slots count from 0, so with 3 items held the new one flies to slot 3.
        slot = count;
        new_slot = true;
    }
    const int flight = inventory->start_flight(item, x, y, slot, new_slot);
    if (flight < 0) {
        // A negative number means the flight did not start, and the item's slot field is left as
        // it was.
        return false;
    }
    // The item knows its flight until it lands (`take` clears it).
    if (auto* as_item = dynamic_cast<obj_item*>(item)) {
        as_item->slot = flight;
    }
    return true;
}

// --- Music ------------------------------------------------------------------------------------

music_context_link* board::music_current() {
    music_manager* manager = music.manager();
    // Null without a manager, and also when a manager exists but nothing is current, so callers
    // need one test.
    return manager != nullptr ? manager->current : nullptr;
}

music_song* board::music_cue_at(int index) {
    music_manager* manager = music.manager();
    return manager != nullptr && manager->global != nullptr ? manager->global->song_at(index)
                                                            : nullptr;
}
