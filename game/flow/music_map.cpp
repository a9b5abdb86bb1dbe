/*
 * Turns the scene being entered into a music context and starts it through the music manager. The
 * order is load, select_area, then scene_entered for the scenes of that area, with release
 * deleting the contexts at the end. The table read by load outlives the areas, while entries,
 * default_context and current belong to the area chosen last.
 */
#include "game/flow/music_map.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/music_manager.h"
#include "game/model/script_file_table.h"

using KS50::TString;

music_map::music_map() = default;
music_map::~music_map() = default;

music_manager* music_map::manager() const {
    return manager_ != nullptr ? manager_ : music_manager::get();
}

void music_map::load(KS50::TScript& script) {
    table = run_file_for_table(script, kFile, kTable, "music", "music map");
}

void music_map::select_area(const TString& area_name) {
    if (area_name == area) {
        return;
    }
    area = area_name;
    TString name = area_name;
    if (table) {
        // The name is followed one step only: a string entry gives the name looked up next, and if
        // that one is not a table itself the default area is taken.
        const TString alias = table->GetString(name.CStr(), "");
        if (!alias.IsEmpty()) {
            name = alias;
        }
    }
    std::unique_ptr<KS50::TLuaTable> chosen = table ? table->GetTable(name) : nullptr;
    if (!chosen && table) {
        chosen = table->GetTable(kDefaultArea);
    }
    if (chosen) {
        load_area(*chosen);
        return;
    }
    entries.clear();
    default_context = -1;
    current = -1;
    area_fresh_ = true;
}

void music_map::load_area(const KS50::TLuaTable& area_table) {
    entries.clear();
    default_context = -1;
    music_manager* music = manager();
    const TString def = area_table.GetString("def", "");
    for (int i = 1;; ++i) {
        std::unique_ptr<KS50::TLuaTable> entry = area_table.GetTableAt(i);
        if (!entry) {
            break;
        }
        const TString scene = entry->GetString("scene", "");
        const TString alias = entry->GetString("alias", "");
        // An alias finds only scenes listed before it. After scene a got id 3, an alias to a gives
        // 3 too, while an alias to a later scene gets 0, which scene_entered passes over, leaving
        // the music as it is.
        if (!alias.IsEmpty()) {
            auto found = entries.find(alias);
            entries[scene] = found != entries.end() ? found->second : 0;
            continue;
        }
        const int id = music != nullptr ? music->load_program(*entry) : 0;
        entries[scene] = id;
        // Without a def the first row that has a program of its own supplies the default; alias
        // rows never get here.
        if (default_context == -1 && (def.IsEmpty() || scene == def)) {
            default_context = id;
        }
    }
    current = -1;
    area_fresh_ = true;
}

void music_map::scene_entered(const TString& scene, bool immediate) {
    auto found = entries.find(scene);
    const int number = found != entries.end() ? found->second : default_context;
    if ((number == current && !area_fresh_) || number == 0) {
        return;
    }
    area_fresh_ = false;
    current = number;
    if (music_manager* music = manager()) {
        music->select_context(number);
        music->play(0, immediate);
    }
}

void music_map::release() {
    if (music_manager* music = manager()) {
        for (const auto& [scene, id] : entries) {
            music->delete_context(id);
        }
    }
    entries.clear();
    current = 0;
    // The contexts are gone: the next level of the same area must make them again.
    area = TString();
}
