// What board tests stand on: a scratch assets folder, a window manager with its script, an
// entity layer and the platform stand-in; and what they read back: the game log's lines and
// the text the test scripts' hooks append to the Lua global `said`.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "game/model/ent_container.h"
#include "game/model/game_log.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace board_test {

class log_journal {
public:
    log_journal() {
        game_log_console_set(
            [this](const KS50::TString& line, int) { lines.emplace_back(line.CStr()); });
    }
    ~log_journal() { game_log_console_set(nullptr); }
    log_journal(const log_journal&) = delete;
    log_journal& operator=(const log_journal&) = delete;

    bool logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::vector<std::string> lines;
};

// The hooks' journal since the last call, emptied.
inline std::string take_said(KS50::TScript& script) {
    const std::string said = script.GetGlobalString("said").CStr();
    script.DoLuaString("said = ''");
    return said;
}

// A test fixture's base: built before the fixture's own members (its board among them) and
// torn down after them, so the board and its Lua handles go before the window script.
struct board_stage {
    log_journal journal;
    std::vector<std::string>& lines = journal.lines;
    KS50::FakePlatformServices platform;
    KS50::test::TScratchAssets assets;
    KS50::test::TScriptedScreen scripted;
    KS50::TScript* script = scripted.script;
    ent_container layer;
};

}  // namespace board_test
