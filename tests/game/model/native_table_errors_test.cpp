// Game commands handed tables whose metamethods raise: the command reads the defaults and the
// script goes on, with nothing left behind (LeakSanitizer watches).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/game_log.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/msg_registry.h"
#include "tests/core/script/foreign_userdata.h"

namespace {

using KS50::TString;

// The console sink is replaced before setup, so what the commands log lands in a local vector.
TEST(NativeTableErrors, MsgSendReadsDefaultsFromATableThatRaises) {
    std::vector<std::string> lines;
    game_log_console_set([&lines](const TString& line, int) { lines.emplace_back(line.CStr()); });
    msg_registry messages;
    KS50::TScript script;
    board game;
    ent_2d hero;
    game.setup(script, std::make_unique<message_mngr_realm>(&game.registry));
    messages.register_messages(*game.messages());
    register_entity_kind_parents(*game.messages());
    game.messages()->realm_check = false;
    hero.name = "hero";
    game.registry.add(nullptr, &hero);
    KS50::test::SetForeignUserdata(script.GetMainState(), "foreign");

    // Each entry is a Lua expression pasted into the call below. The second holds x itself, so
    // __index runs, and raises, for other keys such as y.
    const char* tables[] = {
        "setmetatable({}, {__index = function(t, k) error('no ' .. k) end})",
        "setmetatable({x = 5}, {__index = function() error('no y') end})",
        "foreign",
    };
    const float expected_x[] = {0, 5, 0};
    for (int i = 0; i < 3; ++i) {
        // Starting from 9 shows that the message arrived: a 0 means the default was stored, while
        // a 9 would mean nothing was set.
        hero.x = 9;
        // The last assignment runs if msg_send returns normally; an error escaping into the chunk
        // would leave 'unset'.
        script.DoLuaString(
            (std::string("r = 'unset'; msg_send('pos_set', 'hero', ") + tables[i] + "); r = 'sent'")
                .c_str());
        EXPECT_STREQ(script.GetGlobalString("r").CStr(), "sent") << tables[i];
        EXPECT_FLOAT_EQ(hero.x, expected_x[i]) << tables[i];
    }
    // The sink holds a reference to lines, so it is removed before lines goes away.
    game_log_console_set(nullptr);
}

}  // namespace
