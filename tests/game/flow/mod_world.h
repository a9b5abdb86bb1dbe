// What the persistence module tests stand on: the game's board over scratch scenes, the game's
// own serialiser ("misc/utils.lua") and stored texts kept in memory, so that a second board can
// load what the first one saved as a restarted program would.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "core/script/script.h"
#include "game/flow/board_links.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/game_board.h"
#include "game/flow/pers_io.h"
#include "game/flow/profiles.h"
#include "game/model/debug_mode.h"
#include "game/model/frame_time.h"
#include "game/model/mouse_state.h"
#include "tests/game/flow/board_stage.h"
#include "tests/game/flow/profile_world.h"

namespace mod_test {

// Stored texts by key, shared by every board of a test.
class memory_io : public pers_io {
public:
    explicit memory_io(std::map<std::string, std::string>& texts) : texts_(texts) {}
    void set_user(const KS50::TString&) override {}
    bool has_saved_data() override { return !texts_.empty(); }
    void write(const KS50::TString& key, const void* bytes, int length) override {
        texts_[key.CStr()] = std::string(static_cast<const char*>(bytes), length);
    }
    KS50::TString read(const KS50::TString& key) override {
        auto found = texts_.find(key.CStr());
        return found == texts_.end()
                   ? KS50::TString()
                   : KS50::TString(found->second.data(), static_cast<int>(found->second.size()));
    }
    void clear() override { texts_.clear(); }

private:
    std::map<std::string, std::string>& texts_;
};

inline std::string real_asset(const std::string& name) {
    std::ifstream in(test_flow::assets_folder() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct mod_world : board_test::board_stage {
    mod_world() {
        board_window_links::set(&links);
        cursor_manager::get().set_cursor(cursor_manager::kSystemPointer);
        mouse_state::get().reset();
        assets.Write("misc/utils.lua", real_asset("misc/utils.lua"));
        assets.Write("scenes/groups.lua",
                     "levels = { house = { 'hall', 'garden' }, caves = { 'cave' } }\n");
        assets.Write("scenes/items/scene.lua",
                     "level = { { kind = 'item', name = 'key', free_text = 'brass' },"
                     " { kind = 'item', name = 'rope', fade_time_rational = 2 },"
                     " { kind = 'item', name = 'coin' } }\n");
        for (const char* name : {"hall", "garden", "cave"}) {
            assets.Write(std::string("scenes/") + name + "/scene.lua",
                         "level = { { kind = 'dummy', name = 'thing' } }\n");
        }
    }
    ~mod_world() {
        game.reset();
        board_window_links::set(nullptr);
        profiles::clear();
        debug_mode_set(false);
        game_frame_time_set(0);
        mouse_state::get().reset();
    }

    // A board as the game window makes it, its texts in `stored`.
    void Build() {
        game.reset();
        game = std::make_unique<game_board>();
        game->ui_layer = &layer;
        game->setup("game", "lv");
        game->pers.io = std::make_unique<memory_io>(stored);
    }
    // A session stepped until its load has ended and play runs.
    void Start(const char* level, bool restart = false, bool resume = false) {
        game->start_session(level, restart, resume, false);
        Frames(10, [this] { return game->pers_status == pers_manager::kLoadDone; });
        game->update();
    }
    // A save stepped to its end.
    void Save(bool marked = false) {
        game->save_game(nullptr, marked);
        Frames(10, [this] { return game->pers_status == pers_manager::kSaveDone; });
    }
    // At least one frame, then frames until done.
    template <typename Done>
    void Frames(int most, Done done) {
        int frame = 0;
        do {
            game->update();
        } while (++frame < most && !done());
    }
    // The stored text run in the script: the global it sets.
    std::string Text(const std::string& key) { return stored.count(key) ? stored[key] : ""; }
    void Lua(const std::string& text) { script->DoLuaString(text.c_str()); }
    double Number(const std::string& expression) {
        Lua("r_ = " + expression);
        return script->GetGlobalNumber("r_");
    }
    std::string String(const std::string& expression) {
        Lua("r_ = tostring(" + expression + ")");
        return script->GetGlobalString("r_").CStr();
    }
    bool Logged(const std::string& line) const { return journal.logged(line); }

    board_window_links links;
    std::map<std::string, std::string> stored;
    std::unique_ptr<game_board> game;
};

}  // namespace mod_test
