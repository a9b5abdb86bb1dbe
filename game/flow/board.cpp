#include "game/flow/board.h"

#include <algorithm>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/math/runtime_random.h"
#include "core/script/script.h"
#include "core/text/format.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/profiles.h"
#include "game/model/debug_mode.h"
#include "game/model/game_log.h"
#include "game/model/game_manager.h"
#include "game/model/game_string.h"
#include "game/model/var_bind.h"
#include "game/objects/fx_commands.h"
#include "game/objects/sprite_manager_2d.h"

using KS50::TString;

namespace {
constexpr const char* kChannel = "board";
}

board::board() {
    add_manager(&video);
}

board::~board() = default;

void board::setup(KS50::TScript& script, std::unique_ptr<message_mngr> manager) {
    game_log(kChannel, "init");
    script_ = &script;
    message_manager_ = std::move(manager);
    commands.register_script_commands(script, this);
    register_fx_commands(script.GetState(), &commands);
    flags.do_not_disturb = script.GetGlobalNumber("do_not_disturb") == 1;
}

void board::run_object_callback(entity* object, KS50::TLuaFunction* function) {
    if (!flags.script_callbacks || function == nullptr) {
        return;
    }
    set_current_object(object);
    function->Call(0);
}

void board::goto_scene(const TString& scene, bool run_on_enter) {
    game_log(kChannel, "Going to scene %s%s", scene.CStr(),
             run_on_enter ? " (executing on_enter)" : "");
    current_scene_ = scene;
    flags.scene_change_pending = false;
    // A manager may leave the board while it hears of the change.
    const std::vector<game_manager*> managers = managers_;
    for (game_manager* manager : managers) {
        manager->scene_changed(scene);
    }
}

void board::remove_manager(game_manager* manager) {
    managers_.erase(std::remove(managers_.begin(), managers_.end(), manager), managers_.end());
}

void board::update() {
    const std::vector<game_manager*> managers = managers_;
    for (game_manager* manager : managers) {
        manager->update();
    }
}

void board::request_scene_change(const TString& scene, bool unload, bool discard, bool resume) {
    flags.next_scene = scene;
    flags.next_scene_unload = unload;
    flags.next_scene_discard = discard;
    flags.next_scene_restore = resume;
    flags.scene_change_pending = true;
    requested_state = kStateEnd;
}

void board::show_requester(const TString& body, const TString& title, float x, float y) {
    if (debug_mode() && flags.do_not_disturb) {
        return;
    }
    if (script_ != nullptr) {
        // The texts go in through the C API: a script's text never becomes Lua source.
        if (std::unique_ptr<KS50::TLuaTable> dialog = script_->GetGlobalTable("gDialogTable")) {
            dialog->SetString("title", title);
            dialog->SetString("body", body);
        }
    }
    requester.body = body;
    requester.title = title;
    if ((x != 0 || y != 0) && profiles::get_user_int("tutorial_on", 0) != 0) {
        flags.tutorial_x = x;
        flags.tutorial_y = y;
        requester.window = kTutorialRequesterWindow;
    } else {
        requester.window = kRequesterWindow;
    }
    ++requester.shown;
}

void board::show_description(const TString& text) {
    description = text;
    description_shown = true;
}

void board::hide_description() {
    description = TString();
    description_shown = false;
}

TString board::game_text(const TString& id) const {
    return game_string(id);
}

void board::set_pointer(const TString& name) {
    cursor_manager::get().set_cursor_by_name(name);
}

int board::user_int(const TString& key, int fallback) const {
    return profiles::get_user_int(key, fallback);
}

void board::flash_request(const TString& movie) {
    if (debug_mode() && flash.skip) {
        return;
    }
    flash.movie = movie;
    flash.viewed = profiles::get_user_str("viewed_files", "").Find(movie) >= 0;
    flash.pending = true;
}

void board::video_request(const TString& movie) {
    video.request(movie);
}

void board::game_over_save() {
    game_over_save_requested = true;
}

void board::scene_watcher_set(const TString& scene, std::unique_ptr<KS50::TLuaFunction> watcher) {
    scene_watchers_[scene] = std::move(watcher);
}

KS50::TLuaFunction* board::scene_watcher(const TString& scene) const {
    auto found = scene_watchers_.find(scene);
    return found != scene_watchers_.end() ? found->second.get() : nullptr;
}

void board::save_table(const TString& blob, const TString& table_name) {
    // Tables are written with the player's saved data, which this board does not hold yet.
    game_log(kChannel, "Cannot save table %s as %s: no saved data", table_name.CStr(), blob.CStr());
}

// ---- Services of the scene objects (least bodies; the full board replaces this block) ----

TString board::random_reject_text() {
    const int pick = KS50::RuntimeRand() * generic_reject_count / (KS50::TRuntimeRandom::kMax + 1);
    return game_string(KS50::Format("generic_reject%02i", pick));
}

object_sound* board::bind_sound_property(TString& property, var_bind_callback& binder,
                                         const char* name, object_sound* fallback, bool loop,
                                         std::unique_ptr<object_sound>& owned) {
    declare_property(binder, name, &property, kVarString, "", "");
    if (property.IsEmpty()) {
        return fallback;
    }
    if (property == "none") {
        return nullptr;
    }
    owned = std::make_unique<object_sound>();
    owned->load(property, loop);
    scene_sound_add(owned.get());
    return owned.get();
}

void board::scene_sound_add(object_sound* sound) {
    if (sound != nullptr &&
        std::find(scene_sounds.begin(), scene_sounds.end(), sound) == scene_sounds.end()) {
        scene_sounds.push_back(sound);
    }
}

TString board::material_sound(const TString& material) const {
    auto found = materials.find(material);
    return found != materials.end() ? found->second : TString();
}

std::unique_ptr<sprite_manager> board::create_sprite_manager() {
    return nullptr;
}

std::unique_ptr<sprite_manager> board_2d::create_sprite_manager() {
    return std::make_unique<sprite_manager_2d>();
}

// ---- end of the services of the scene objects ----
