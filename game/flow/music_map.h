// The board's music map: which music context plays in which scene. "scenes/music_map.lua"
// defines the table `music_map` with one table per area (a level): a program per scene, or an
// alias to another scene's program, and the area's default. Entering a scene selects its
// context and plays its program from the start, unless it is the context already playing.
#pragma once

#include <map>
#include <memory>

#include "core/text/string.h"

class music_manager;

namespace KS50 {
class TLuaTable;
class TScript;
}  // namespace KS50

class music_map {
public:
    static constexpr const char* kFile = "scenes/music_map.lua";
    static constexpr const char* kTable = "music_map";
    static constexpr const char* kDefaultArea = "default";

    music_map();
    ~music_map();
    music_map(const music_map&) = delete;
    music_map& operator=(const music_map&) = delete;

    // Runs the file and keeps its table (none, logged, when the file defines none).
    void load(KS50::TScript& script);
    // Loads the area's programs unless the area is the current one. An area whose entry is a
    // name stands for that area; an area without an entry takes `default`.
    void select_area(const KS50::TString& area_name);
    // Makes a context of every scene's program in the table (aliases share their scene's).
    void load_area(const KS50::TLuaTable& area);
    // Selects the scene's context (else the area's default) and plays it from step 0, unless
    // it is the one last started.
    void scene_entered(const KS50::TString& scene, bool immediate);
    // Deletes the contexts of the area and forgets it.
    void release();

    // The music manager of the process unless one is set (tests).
    music_manager* manager() const;
    void manager_set(music_manager* manager) { manager_ = manager; }

    std::map<KS50::TString, int> entries;
    int current = -1;
    int default_context = -1;
    KS50::TString area;
    std::unique_ptr<KS50::TLuaTable> table;

private:
    music_manager* manager_ = nullptr;
    // A freshly read area has started nothing: its first scene selects its number even when
    // that is -1 (no music), so the music of the area before does not play on.
    bool area_fresh_ = false;
};
