#include "game/flow/mod_scenes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/files/file_index.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/flow/mod_items.h"
#include "game/flow/mod_lv.h"
#include "game/flow/mod_sounds.h"
#include "game/flow/mod_spec.h"
#include "game/flow/mod_state.h"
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

// Keeps each scene where it first comes, two names that find the same folder (the file lookup
// ignores the case of ASCII letters) being one scene: a scene made twice runs its script twice
// and takes two turns of the load, and the second record only replaces the first. A repeated
// scene is logged once, with its count.
void drop_repeats(std::vector<TString>& names) {
    std::map<TString, int> seen;
    std::vector<TString> kept;
    std::vector<TString> folded;
    for (TString& name : names) {
        TString key = KS50::NormalizeVirtualName(name);
        if (++seen[key] == 1) {
            kept.push_back(std::move(name));
            folded.push_back(std::move(key));
        }
    }
    if (kept.size() != names.size()) {
        for (size_t i = 0; i < kept.size(); ++i) {
            const int count = seen[folded[i]];
            if (count > 1) {
                game_log(kChannel, "Scene %s is listed %d times: it loads once", kept[i].CStr(),
                         count);
            }
        }
    }
    names = std::move(kept);
}

bool ends_with(const TString& text, const char* end) {
    const int length = static_cast<int>(std::strlen(end));
    return text.ByteLength() >= length &&
           std::strcmp(text.CStr() + text.ByteLength() - length, end) == 0;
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

bool mod_scenes::load_scene_script(const TString& scene_name) {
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
    bool ran = false;
    if (path.IsEmpty()) {
        game_log(kChannel, "Scene name \"%s\" refused: it names no scene folder",
                 scene_name.CStr());
    } else if (script == nullptr || !script->DoFile(path)) {
        game_log(kChannel, "Scene script %s did not run; the scene loads empty", path.CStr());
    } else {
        game_log(kChannel, "Loading script %s from game.", scene_name.CStr());
        ran = true;
    }
    if (script != nullptr && !script->GetGlobalTable(kLevelTable)) {
        run(TString(kLevelTable) + " = {}");
    }
    return ran;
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

bool mod_scenes::key_taken(const TString& scene_name) const {
    // A scene's state is stored under the set's prefix and its name: the name of another
    // module's table, or of a level's table, would have the two write over each other (the
    // inventory's own scene "items" would be saved as the inventory).
    const TString folded = KS50::NormalizeVirtualName(scene_name);
    if (ends_with(folded, kLevelSuffix)) {
        return true;
    }
    for (const char* taken :
         {mod_spec::kName, mod_lv::kName, mod_sounds::kName, mod_items::kName, mod_state::kName}) {
        if (folded == taken) {
            return true;
        }
    }
    if (manager != nullptr) {
        for (const pers_mod* module : manager->modules) {
            const auto* table = dynamic_cast<const pers_table_mod*>(module);
            if (table != nullptr && folded == KS50::NormalizeVirtualName(table->name)) {
                return true;
            }
        }
    }
    return false;
}

TString mod_scenes::scene_of_game(const TString& scene_name) const {
    if (owner == nullptr || !scene_name_safe(scene_name) || key_taken(scene_name)) {
        return TString();
    }
    const std::vector<TString>& chosen = owner->session_scenes();
    const std::map<TString, TString>& listed = owner->levels.group_of_scene;
    if (std::find(chosen.begin(), chosen.end(), scene_name) != chosen.end() ||
        listed.count(scene_name) != 0) {
        return scene_name;
    }
    // Another spelling of a scene's name finds the same folder: it is that scene.
    const TString folded = KS50::NormalizeVirtualName(scene_name);
    for (const TString& name : chosen) {
        if (KS50::NormalizeVirtualName(name) == folded) {
            return name;
        }
    }
    for (const auto& entry : listed) {
        if (KS50::NormalizeVirtualName(entry.first) == folded) {
            return entry.first;
        }
    }
    return TString();
}

bool mod_scenes::scene_known(const TString& scene_name) const {
    return scene_name.IsNotEmpty() && scene_of_game(scene_name) == scene_name;
}

bool mod_scenes::take_saved_names(std::vector<TString> names) {
    // A damaged or edited save may repeat a scene, spell it otherwise or name scenes the game's
    // levels do not have: each would be made (an empty scene for a name the game lacks, the
    // inventory's own scene for "items"), loaded in frames of its own and written back by the
    // next save, so every later resume would take as long.
    std::vector<TString> kept;
    // The same spellings come by the thousand: each is looked up once.
    std::map<TString, TString> found;
    for (const TString& name : names) {
        auto known = found.find(name);
        if (known == found.end()) {
            known = found.emplace(name, scene_of_game(name)).first;
            if (known->second.IsEmpty()) {
                game_log(kChannel, "Saved scene \"%s\" dropped: the game has no such scene",
                         name.CStr());
            }
        }
        if (known->second.IsNotEmpty()) {
            kept.push_back(known->second);
        }
    }
    drop_repeats(kept);
    // A stored list naming no scene (a refused or emptied text) would leave the player in no
    // scene at all: the level's own list stays then.
    if (kept.empty()) {
        return false;
    }
    scene_names = std::move(kept);
    return true;
}

TString mod_scenes::resume_scene(const TString& saved, bool listed) {
    if (owner == nullptr) {
        return TString();
    }
    const TString named = saved.IsNotEmpty() ? scene_of_game(saved) : TString();
    // A save that lists no scene of the game's is of the level of its current scene, when that
    // is one of the game's.
    if (!listed && named.IsNotEmpty()) {
        std::vector<TString> level = game_scenes_of_level(owner->level_of(named));
        if (!level.empty()) {
            scene_names = std::move(level);
        }
    }
    // Nor is a list of another level's scenes alone (an edited or damaged save) where the player
    // was: the level of the saved current scene is made in its place.
    if (listed && named.IsNotEmpty() &&
        std::find(scene_names.begin(), scene_names.end(), named) == scene_names.end()) {
        const TString level = owner->level_of(named);
        const bool of_level = std::any_of(
            scene_names.begin(), scene_names.end(),
            [this, &level](const TString& name) { return owner->level_of(name) == level; });
        std::vector<TString> scenes =
            of_level ? std::vector<TString>() : game_scenes_of_level(level);
        if (!scenes.empty()) {
            game_log(kChannel,
                     "Saved scenes are none of the level %s of the saved current scene \"%s\": "
                     "the game resumes in that level",
                     level.CStr(), saved.CStr());
            scene_names = std::move(scenes);
        }
    }
    if (named.IsNotEmpty() &&
        std::find(scene_names.begin(), scene_names.end(), named) != scene_names.end()) {
        return named;
    }
    if (scene_names.empty()) {
        return TString();
    }
    // The first scene of the level the scenes belong to, made with them when the list lacks it
    // (the scene the level starts in may be the one renamed); the first listed when the level
    // names none the game has.
    const std::vector<TString> level = game_scenes_of_level(owner->level_of(scene_names.front()));
    TString start = level.empty() ? scene_names.front() : level.front();
    if (std::find(scene_names.begin(), scene_names.end(), start) == scene_names.end()) {
        scene_names.insert(scene_names.begin(), start);
    }
    game_log(kChannel,
             "Saved current scene \"%s\" is none of the scenes loaded: the game resumes in %s",
             saved.CStr(), start.CStr());
    return start;
}

std::vector<TString> mod_scenes::game_scenes_of_level(const TString& level) const {
    std::vector<TString> names;
    for (const TString& listed : owner->level_scenes(level)) {
        const TString name = scene_of_game(listed);
        if (name.IsNotEmpty()) {
            names.push_back(name);
        }
    }
    drop_repeats(names);
    return names;
}

void mod_scenes::declare_all() {
    // A name that would leave the scenes folder makes no scene (nor a folder of its sounds), and
    // one whose state would be stored as another table makes none either.
    for (auto it = scene_names.begin(); it != scene_names.end();) {
        if (!scene_name_safe(*it)) {
            game_log(kChannel, "Scene name \"%s\" refused: it names no scene folder", it->CStr());
            it = scene_names.erase(it);
        } else if (key_taken(*it)) {
            game_log(kChannel,
                     "Scene name \"%s\" refused: the saved game keeps other state under it",
                     it->CStr());
            it = scene_names.erase(it);
        } else {
            ++it;
        }
    }
    drop_repeats(scene_names);
    for (const TString& scene_name : scene_names) {
        const bool ran = load_scene_script(scene_name);
        scene* made = owner->create_scene(scene_name);
        made->loaded_empty = !ran;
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
            const bool ran = load_scene_script(scene_name);
            // The tables are held from here, so the steps that follow restore from these even
            // if a script replaces the globals in between.
            scene* target = owner->find_scene(scene_name);
            if (target != nullptr && !ran) {
                target->loaded_empty = true;
            }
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
    // A scene whose script did not run holds none of the player's changes: written, its empty
    // table would replace the stored ones, which the scene takes back once its script runs
    // again.
    if (saved->loaded_empty) {
        game_log(kChannel, "Scene %s loaded empty: its stored changes stay as they are",
                 saved->name.CStr());
    } else {
        game_log(kChannel, "Saving %s to user data.", saved->name.CStr());
    }
    if (saved->diff && !saved->loaded_empty) {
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
