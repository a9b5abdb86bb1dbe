// A saved game as a player's profile may hold it, read back by the game's board the way a
// player resumes: every stored text the board's persistence modules read (the outline with its
// scene list and current scene, the flow state, the level tables, each scene's changed
// properties, the inventory, the sounds, the hints and the skip button) comes from the input.
// The board loads the level over a few scenes of its own, plays some frames, saves, and the
// texts it wrote must read back. Whatever the input: no crash, the board ends up in one of its
// scenes (or none, with no scene loaded or a scene change under way), no scene outside the
// scenes folder is made nor one the game's levels do not have, a save of scenes names the one
// to resume in, and what the game writes again is a text the game can read; the script's stack
// ends as the run found it.
//
// An input is text in sections: a line "@@ KEY" starts the stored text under KEY (the board's
// keys are "game_" and the module's name, the scene's name or the level's name and "_lv"). The
// first byte picks the level and whether the board also plays, saves and reads back. A stored
// text runs in a capped sandbox of its own, whose limits have a target of their own; inputs
// with loops or functions are left out here so that each run stays short.
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/particles/particle_system.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "game/flow/game_board.h"
#include "game/flow/mod_scenes.h"
#include "game/flow/pers_io.h"
#include "game/flow/profiles.h"
#include "game/flow/saved_chunk.h"
#include "game/flow/scene.h"
#include "game/flow/cursor_manager.h"
#include "game/model/debug_mode.h"
#include "game/model/ent_container.h"
#include "game/model/frame_time.h"
#include "game/flow/inventory_manager.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using KS50::TString;

// Stored texts by key, in memory.
class memory_io : public pers_io {
public:
    explicit memory_io(std::map<std::string, std::string>& texts) : texts_(texts) {}
    void set_user(const TString&) override {}
    bool has_saved_data() override { return !texts_.empty(); }
    void write(const TString& key, const void* bytes, int length) override {
        texts_[key.CStr()] = std::string(static_cast<const char*>(bytes), size_t(length));
    }
    TString read(const TString& key) override {
        auto found = texts_.find(key.CStr());
        return found == texts_.end()
                   ? TString()
                   : TString(found->second.data(), static_cast<int>(found->second.size()));
    }
    void clear() override { texts_.clear(); }

private:
    std::map<std::string, std::string>& texts_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The scenes: objects of kinds whose saved numbers become states, counts and sizes, an item,
// and a scene script that keeps a count in the level table. (The kinds whose counts each look
// up thousands of pictures at their bound have a target of their own, scene_objects_fuzz.)
const char kHall[] = R"(
level = {
    { kind = 'dummy', name = 'a', free_text = 'hello', pointer_id = 3 },
    { kind = 'switch', name = 'dial', rot_divisions = 4 },
    { kind = 'text', name = 'label', string = 'words', font_size = 12 },
    on_enter_fnc = function() if lv then lv.visits = (lv.visits or 0) + 1 end end,
}
)";
const char kGarden[] = R"(
level = {
    { kind = 'dummy', name = 'b', free_text = 'bye' },
    { kind = 'item', name = 'apple' },
    { kind = 'group', name = 'g' },
}
)";
const char kCave[] = "level = { { kind = 'dummy', name = 'c' } }\n";

// The game's assets the board reads (the serialiser) and the scratch scenes, written once; the
// scratch folder is the assets folder for the process.
void Assets() {
    static KS50::test::TScratchAssets* assets = [] {
        auto* made = new KS50::test::TScratchAssets();
        made->Write("misc/utils.lua", ReadFile(std::string(KS50_FUZZ_ASSETS) + "/misc/utils.lua"));
        made->Write("scenes/groups.lua",
                    "levels = { house = { 'hall', 'garden' }, caves = { 'cave' } }\n");
        made->Write("scenes/items/scene.lua",
                    "level = { { kind = 'item', name = 'key', free_text = 'brass' },"
                    " { kind = 'item', name = 'rope', fade_time_rational = 2 },"
                    " { kind = 'item', name = 'coin', uses = 3, max_uses = 5 } }\n");
        made->Write("scenes/tasks.lua", "tasks = { 'explore_house', 'open_cellar' }\n");
        made->Write("scenes/hall/scene.lua", kHall);
        made->Write("scenes/garden/scene.lua", kGarden);
        made->Write("scenes/cave/scene.lua", kCave);
        return made;
    }();
    (void)assets;
}

// The window script and the game's board, made once: a board's set-up costs several times
// a load. Before each input the board lets go of what the previous one left (its scenes, its
// inventory, the flow's flags) and the script of every global the previous input's texts and
// scenes made, so that an input finds the board as a new game window would.
constexpr int kMostFrames = 1000;

struct world {
    world() {
        cursor_manager::get().set_cursor(cursor_manager::kSystemPointer);
        mouse_state::get().reset();
        game = std::make_unique<game_board>();
        game->ui_layer = &layer;
        game->setup("game", "lv");
        game->pers.io = std::make_unique<memory_io>(stored);
        lua_State* state = scripted.script->GetState();
        lua_pushnil(state);
        while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
            lua_pop(state, 1);
            lua_pushvalue(state, -1);
            lua_rawget(state, LUA_GLOBALSINDEX);
            baseline_.emplace_back(luaL_ref(state, LUA_REGISTRYINDEX));
            lua_pushvalue(state, -1);
            baseline_keys_.emplace_back(luaL_ref(state, LUA_REGISTRYINDEX));
        }
    }

    // The board as a new game window would find it.
    void Reset() {
        game->inventory->finish_flights();
        game->unload_all_scenes();
        game->inventory->clear();
        game->flags = board::flow_flags();
        // No level is current: the load reads the level's table from storage again.
        game->scenes_module.current_level = TString();
        game->click_gate().blocks_set(0);
        game_frame_time_set(0);
        mouse_state::get().reset();
        lua_State* state = scripted.script->GetState();
        lua_newtable(state);
        for (size_t i = 0; i < baseline_.size(); ++i) {
            lua_rawgeti(state, LUA_REGISTRYINDEX, baseline_keys_[i]);
            lua_rawgeti(state, LUA_REGISTRYINDEX, baseline_[i]);
            lua_rawset(state, -3);
        }
        // Every global goes, then the ones the board's set-up made come back as they were.
        std::vector<int> keys;
        lua_pushnil(state);
        while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
            lua_pop(state, 1);
            lua_pushvalue(state, -1);
            keys.push_back(luaL_ref(state, LUA_REGISTRYINDEX));
        }
        for (int key : keys) {
            lua_rawgeti(state, LUA_REGISTRYINDEX, key);
            lua_pushnil(state);
            lua_rawset(state, LUA_GLOBALSINDEX);
            luaL_unref(state, LUA_REGISTRYINDEX, key);
        }
        lua_pushnil(state);
        while (lua_next(state, -2) != 0) {
            lua_pushvalue(state, -2);
            lua_insert(state, -2);
            lua_rawset(state, LUA_GLOBALSINDEX);
        }
        lua_pop(state, 1);
    }
    // Frames until the running load or save has ended: a load or a save that never ends is a
    // frozen game.
    void Finish(const char* what) {
        for (int frame = 0; frame < kMostFrames && game->pers.busy(); ++frame) {
            game->update();
        }
        if (game->pers.busy()) {
            std::fprintf(stderr, "the %s did not end in %d frames\n", what, kMostFrames);
            std::abort();
        }
    }

    KS50::FakePlatformServices platform;
    KS50::test::TScriptedScreen scripted;
    ent_container layer;
    std::map<std::string, std::string> stored;
    std::unique_ptr<game_board> game;

private:
    std::vector<int> baseline_;
    std::vector<int> baseline_keys_;
};

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// The sections of the input by key; false for an input left out.
bool Sections(const uint8_t* data, size_t size, std::map<std::string, std::string>& out) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* word : {"while", "for", "repeat", "function", "goto"}) {
        if (text.find(word) != std::string::npos) {
            return false;
        }
    }
    std::string key;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(at, end - at);
        if (line.compare(0, 3, "@@ ") == 0) {
            key = line.substr(3);
            out[key];
        } else if (!key.empty()) {
            out[key] += line + "\n";
        }
        at = end + 1;
    }
    return true;
}

void CheckScenes(game_board& game) {
    for (int i = 0; i < game.scene_count(); ++i) {
        const TString& name = game.scene_at(i)->name;
        if (!scene_name_safe(name)) {
            Fail("a scene was made under a refused name", name.CStr());
        }
        if (!game.scenes_module.scene_known(name)) {
            Fail("a scene was made that the game does not have", name.CStr());
        }
    }
    const scene* current = game.current_scene_get();
    if (current != nullptr && game.find_scene(current->name) != current) {
        Fail("the current scene is none of the board's", current->name.CStr());
    }
    // A player left in no scene while scenes are loaded sees a black screen for good, unless a
    // scene change under way is to take them on.
    if (current == nullptr && game.scene_count() > 0 && !game.flags.scene_change_pending) {
        Fail("the load left the player in no scene", game.scene_at(0)->name.CStr());
    }
}

// The load of the input's saved game, and with the choice's second bit play, a save and the
// saved texts read back.
void Play(world& w, const ks50_fuzz::Input& input) {
    const char* level = (input.choice & 1) != 0 ? "caves" : "house";
    w.game->start_session(level, false, true, false);
    w.Finish("load");
    CheckScenes(*w.game);
    if ((input.choice & 2) == 0) {
        return;
    }
    game_frame_time_set(0.1f);
    for (int frame = 0; frame < 5; ++frame) {
        w.game->update();
    }
    CheckScenes(*w.game);
    w.stored.clear();
    const bool scenes_saved = w.game->scene_count() > 0;
    w.game->save_game(nullptr, false);
    w.Finish("save");
    // A save names the scene to resume in whenever it saves scenes.
    const std::string outline = w.stored["game_spec"];
    if (scenes_saved && outline.find("current_scene") == std::string::npos) {
        Fail("a save of loaded scenes named no current scene", outline);
    }
    // What the game wrote, the game reads (each text defines the table it was stored as).
    KS50::TScript& script = *w.scripted.script;
    for (const auto& [key, text] : w.stored) {
        if (text.empty()) {
            continue;
        }
        const size_t equals = text.find('=');
        std::string name = equals == std::string::npos ? key : text.substr(0, equals);
        while (!name.empty() && name.back() == ' ') {
            name.pop_back();
        }
        if (!load_saved_chunk(script, key.c_str(), TString(text.data(), int(text.size())),
                              name.c_str())) {
            Fail("the game wrote a text it cannot read", key + "\n" + text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        // KS50_FUZZ_LOG shows the game's log lines (to see what a reproducer does).
        if (std::getenv("KS50_FUZZ_LOG") == nullptr) {
            game_log_console_set([](const TString&, int) {});
        } else {
            game_log_console_set(
                [](const TString& line, int) { std::fprintf(stderr, "%s\n", line.CStr()); });
        }
        return true;
    }();
    (void)quiet;
    Assets();
    // Every particle system of a board (the item flights') runs in one script, kept by a
    // system that lives for the process: a fresh script per system would be most of a run.
    static KS50::TLuaParticleSystem* particle_keeper = [] {
        KS50::TSettings::Set("lpsonescript", "1");
        return new KS50::TLuaParticleSystem();
    }();
    (void)particle_keeper;
    static world* made = new world();
    world& w = *made;
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    w.stored.clear();
    if (!Sections(input.data, input.size, w.stored)) {
        return 0;
    }
    lua_State* state = w.scripted.script->GetState();
    const int top = lua_gettop(state);
    w.Reset();
    Play(w, input);
    // What the input made goes within its run: the board's scenes, the script's globals and
    // their garbage, the stored texts. A run that ends with more blocks than it began with
    // makes the fuzzer look for leaks, which costs far more than the run.
    w.Reset();
    w.stored.clear();
    // A value left on the script's stack by each run would pile up until the stack overflows.
    if (w.scripted.script->GetState() != state || lua_gettop(state) != top) {
        Fail("the run left the script's stack changed",
             std::to_string(top) + " values before, " +
                 std::to_string(lua_gettop(w.scripted.script->GetState())) + " after");
    }
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}

// A run makes and frees many blocks (scripts, the database's pages): filling each new block
// with a pattern would take more of it than the readers do.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0";
}
