#include "game/flow/mod_scenes.h"

#include <algorithm>
#include <utility>

#include "core/files/file_index.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/flow/pers_io.h"
#include "game/flow/pers_table_mod.h"
#include "game/flow/saved_chunk.h"
#include "game/flow/scene.h"
#include "game/model/datatype.h"
#include "game/model/fh_wrapper.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "mod_scenes";
constexpr const char* kLevelTable = "level";
constexpr const char* kDiffTable = "diff";
constexpr const char* kLevelSuffix = "_lv";

// Keeps each name where it first comes: a scene made twice runs its script twice and takes two
// turns of the load, and the second record only replaces the first. A repeated name is logged
// once, with its count.
void drop_repeats(std::vector<TString>& names) {
    std::map<TString, int> seen;
    std::vector<TString> kept;
    for (TString& name : names) {
        if (++seen[name] == 1) {
            kept.push_back(std::move(name));
        }
    }
    if (kept.size() != names.size()) {
        for (const auto& [name, count] : seen) {
            if (count > 1) {
                game_log(kChannel, "Scene %s is listed %d times: it loads once", name.CStr(),
                         count);
            }
        }
    }
    names = std::move(kept);
}

}  // namespace

mod_scenes::mod_scenes() = default;

mod_scenes::~mod_scenes() = default;

std::string mod_scenes::saved_text(datatype& table) {
    fh_wrapper_string buffer;
    table.write(buffer, 0, true);
    return std::string(buffer.buffer() != nullptr ? buffer.buffer() : "", buffer.used());
}

bool scene_name_safe(const TString& name) {
    if (name.IsEmpty() || name == "." || name == "..") {
        return false;
    }
    const char* text = name.CStr();
    for (int i = 0; i < name.ByteLength(); ++i) {
        const char c = text[i];
        if (c == '/' || c == '\\' || c == ':' || c == '\0') {
            return false;
        }
    }
    return true;
}

void mod_scenes::run(const TString& text) {
    if (manager != nullptr && manager->script != nullptr) {
        manager->script->DoLuaString(text);
    }
}

TString mod_scenes::scene_script_path(const TString& scene_name) const {
    if (!scene_name_safe(scene_name)) {
        return TString();
    }
    return TString(board::kSceneFolderBase) + scene_name + "/" + kScriptFile;
}

void mod_scenes::load_scene_script(const TString& scene_name) {
    run(TString(kDiffTable) + " = nil");
    run(TString(kLevelTable) + " = nil");
    const TString path = scene_script_path(scene_name);
    KS50::TScript* script = manager != nullptr ? manager->script : nullptr;
    // A new game (restart) reads no stored changes: every scene loads as its script declares.
    if (script != nullptr && path.IsNotEmpty() && !manager->restart && manager->io) {
        const TString key = manager->key_prefix + scene_name;
        const TString text = manager->io->read(key);
        if (text.IsNotEmpty() && load_saved_chunk(*script, key, text, kDiffTable)) {
            game_log(kChannel, "Got diff'd %s from user data.", scene_name.CStr());
        }
    }
    if (path.IsEmpty()) {
        game_log(kChannel, "Scene name \"%s\" refused: it names no scene folder",
                 scene_name.CStr());
    } else if (script == nullptr || !script->DoFile(path)) {
        game_log(kChannel, "Scene script %s did not run; the scene loads empty", path.CStr());
    } else {
        game_log(kChannel, "Loading script %s from game.", scene_name.CStr());
    }
    if (script != nullptr && !script->GetGlobalTable(kLevelTable)) {
        run(TString(kLevelTable) + " = {}");
    }
}

void mod_scenes::bind_tables(var_bind_callback_table& binder, scene* target) {
    KS50::TScript* script = manager != nullptr ? manager->script : nullptr;
    // The binder keeps plain pointers: the tables live in the module until the next bind.
    level_table_ = script != nullptr ? script->GetGlobalTable(kLevelTable) : nullptr;
    diff_table_ = script != nullptr ? script->GetGlobalTable(kDiffTable) : nullptr;
    binder.current = level_table_.get();
    binder.override_table = diff_table_.get();
    binder.override_on = diff_table_ != nullptr;
    binder.node = target != nullptr ? target->diff.get() : nullptr;
}

bool mod_scenes::scene_known(const TString& scene_name) const {
    if (!scene_name_safe(scene_name)) {
        return false;
    }
    if (owner != nullptr) {
        const std::vector<TString>& chosen = owner->session_scenes();
        if (owner->levels.group_of_scene.count(scene_name) != 0 ||
            std::find(chosen.begin(), chosen.end(), scene_name) != chosen.end()) {
            return true;
        }
    }
    return KS50::FileExists(scene_script_path(scene_name));
}

void mod_scenes::take_saved_names(std::vector<TString> names) {
    // A damaged or edited save may repeat a scene or name ones the game does not have: each
    // would be made (an empty scene for a name the game lacks), loaded in frames of its own and
    // written back by the next save, so every later resume would take as long.
    drop_repeats(names);
    std::vector<TString> kept;
    for (TString& name : names) {
        if (scene_known(name)) {
            kept.push_back(std::move(name));
        } else {
            game_log(kChannel, "Saved scene \"%s\" dropped: the game has no such scene",
                     name.CStr());
        }
    }
    // A stored list naming no scene (a refused or emptied text) would leave the player in no
    // scene at all: the level's own list stays then.
    if (!kept.empty()) {
        scene_names = std::move(kept);
    }
}

void mod_scenes::declare_all() {
    // A name that would leave the scenes folder makes no scene (nor a folder of its sounds).
    for (auto it = scene_names.begin(); it != scene_names.end();) {
        if (scene_name_safe(*it)) {
            ++it;
        } else {
            game_log(kChannel, "Scene name \"%s\" refused: it names no scene folder", it->CStr());
            it = scene_names.erase(it);
        }
    }
    drop_repeats(scene_names);
    for (const TString& scene_name : scene_names) {
        load_scene_script(scene_name);
        scene* made = owner->create_scene(scene_name);
        bind_tables(binding, made);
        made->create_objects(binding);
        ++manager->total_count;
    }
    // The music map's area follows the first scene's level.
    if (!scene_names.empty()) {
        owner->music.select_area(owner->level_of(scene_names.front()));
    }
    next_name = 0;
}

void mod_scenes::switch_level(const TString& scene_name) {
    if (owner == nullptr) {
        return;
    }
    const TString level = owner->level_of(scene_name);
    if (level == current_level || manager == nullptr) {
        return;
    }
    // The level left keeps its table in storage at once; the one entered takes its own (an
    // empty one when none is stored, or on a new game).
    if (current_level.IsNotEmpty() && manager->lv_name.IsNotEmpty()) {
        manager->save_table(current_level + kLevelSuffix, manager->lv_name);
    }
    if (manager->lv_name.IsNotEmpty()) {
        load_saved_table(*manager, manager->key_prefix + level + kLevelSuffix, manager->lv_name,
                         manager->restart);
    }
    game_log(kChannel, "Loading %s lv", level.CStr());
    current_level = level;
}

void mod_scenes::load_scene_state(scene* target) {
    game_log(kChannel, "Loading %s", target->name.CStr());
    target->load_objects_begin(binding);
}

bool mod_scenes::restore_step(scene* target) {
    if (!target->load_objects_step(binding, kObjectsPerStep)) {
        return false;
    }
    target->start(binding);
    return true;
}

int mod_scenes::load() {
    if (owner == nullptr || manager == nullptr) {
        return 0;
    }
    if (scene_names.empty()) {
        game_log(kChannel, "No scene to load");
        scene_index = 0;
        phase_ = load_phase::declare;
        return 0;
    }
    switch (phase_) {
        case load_phase::declare:
            declare_all();
            if (scene_names.empty()) {
                return 0;
            }
            phase_ = load_phase::read;
            return 1;
        case load_phase::read: {
            const TString& scene_name = scene_names[next_name];
            switch_level(scene_name);
            load_scene_script(scene_name);
            // The tables are held from here, so the steps that follow restore from these even
            // if a script replaces the globals in between.
            scene* target = owner->find_scene(scene_name);
            bind_tables(binding, target);
            if (target != nullptr) {
                load_scene_state(target);
            }
            phase_ = load_phase::restore;
            return 1;
        }
        case load_phase::restore:
            break;
    }
    scene* target = owner->find_scene(scene_names[next_name]);
    if (target != nullptr && !restore_step(target)) {
        return 1;
    }
    binding.current = binding.override_table = nullptr;
    binding.node = nullptr;
    phase_ = load_phase::read;
    ++next_name;
    ++scene_index;
    ++manager->done_count;
    if (static_cast<size_t>(scene_index) >= scene_names.size()) {
        scene_index = 0;
        next_name = 0;
        phase_ = load_phase::declare;
        return 0;
    }
    return 1;
}

int mod_scenes::save_step() {
    if (owner == nullptr || manager == nullptr) {
        return 0;
    }
    const int count = owner->scene_count();
    if (scene_index == 0) {
        manager->total_count = count;
    }
    // No loaded scene (or fewer than when the save began): nothing more to write.
    if (scene_index >= count) {
        scene_index = 0;
        return 0;
    }
    scene* saved = owner->scene_at(scene_index);
    saved->finish_effects();
    game_log(kChannel, "Saving %s to user data.", saved->name.CStr());
    if (saved->diff) {
        const std::string text = saved_text(*saved->diff);
        manager->write_blob(manager->key_prefix + saved->name, text.data(),
                            static_cast<int>(text.size()));
    }
    auto watched = watchers.find(saved->name);
    if (watched != watchers.end()) {
        // Out of the map first: the watcher may set a new one for the next save.
        std::unique_ptr<KS50::TLuaFunction> watcher = std::move(watched->second);
        watchers.erase(watched);
        owner->run_object_callback(nullptr, watcher.get());
    }
    if (saved == owner->current_scene_get() && manager->lv_name.IsNotEmpty()) {
        manager->save_table(owner->level_of(saved->name) + kLevelSuffix, manager->lv_name);
    }
    ++manager->done_count;
    ++scene_index;
    if (scene_index >= count) {
        scene_index = 0;
        return 0;
    }
    return 1;
}

void mod_scenes::unload() {
    watchers.clear();
}

void mod_scenes::set_scene_watcher(const TString& scene_name,
                                   std::unique_ptr<KS50::TLuaFunction> watcher) {
    watchers[scene_name] = std::move(watcher);
}

KS50::TLuaFunction* mod_scenes::scene_watcher(const TString& scene_name) const {
    auto found = watchers.find(scene_name);
    return found != watchers.end() ? found->second.get() : nullptr;
}

void mod_scenes::forget_scene(const TString& scene_name) {
    for (auto it = scene_names.begin(); it != scene_names.end();) {
        it = *it == scene_name ? scene_names.erase(it) : std::next(it);
    }
}
