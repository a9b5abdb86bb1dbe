// The last line of the script limits: a run asked to stop that runs on (native code that never
// gives Lua a turn) ends the program a few limits later, saying where, rather than freezing it
// for good. Apart from the other limits' tests: the run ends its whole program.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>

#include "core/script/script.h"
#include "core/script/script_limits.h"
#include "core/settings/settings.h"

namespace KS50 {
namespace {

// Registered only here: a native loop that calls nothing, so no hook can ever run in it.
int Spin(lua_State* /*state*/) {
    for (volatile unsigned long n = 0;; n = n + 1) {
    }
    return 0;
}

void RunForever() {
    TSettings::Set("scripttimelimit", "0.2");
    auto script = std::make_unique<TScript>();
    lua_register(script->GetState(), "spin", &Spin);
    script->DoLuaString("local n = 1\nspin()\n");
}

TEST(ScriptLastLineDeathTest, ARunThatWillNotStopEndsTheProgramSayingWhere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunForever(), ::testing::ExitedWithCode(TScriptLimits::kLastLineStatus),
                R"(A script would not stop \(\[string "local n = 1\.\.\."\]:2\))");
}

}  // namespace
}  // namespace KS50
