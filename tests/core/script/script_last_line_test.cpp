// The last line of the script limits: a run asked to stop that runs on (native code that never
// gives Lua a turn, a loop of runs whose code ignores their stops) ends the program a few
// limits later, saying where when the thread was seen taking the word to stop, rather than
// freezing it for good. Apart from the other limits' tests: the run ends its whole program.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <time.h>

#include <memory>

#include "core/script/script.h"
#include "core/script/script_limits.h"
#include "core/settings/settings.h"

namespace KS50 {
namespace {

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Processor time a native loop that nothing stops gives up after, so that a run the last line
// misses ends the test instead of hanging it: far beyond the last line of every build.
constexpr double kGiveUp = 4 * TScriptLimits::kLongestLibraryCall + 10;

// Registered only here: a native loop that calls nothing, so no hook can ever run in it; for
// the seconds of processor time given, or until it gives up.
int Spin(lua_State* state) {
    const double seconds = lua_isnumber(state, 1) ? lua_tonumber(state, 1) : kGiveUp;
    for (const double began = ThreadSeconds(); ThreadSeconds() - began < seconds;) {
    }
    return 0;
}

// Calls its argument again and again as a run of its own, whatever each call ends with: a
// native loop that takes no notice of a stop.
int Again(lua_State* state) {
    for (const double began = ThreadSeconds(); ThreadSeconds() - began < kGiveUp;) {
        lua_pushvalue(state, 1);
        if (lua_pcall(state, 0, 0, 0) != 0) {
            lua_pop(state, 1);
        }
    }
    return 0;
}

void RunUnbounded(const char* text) {
    TSettings::Set("scripttimelimit", "0.2");
    auto script = std::make_unique<TScript>();
    lua_register(script->GetState(), "spin", &Spin);
    lua_register(script->GetState(), "again", &Again);
    script->DoLuaString(text);
}

TEST(ScriptLastLineDeathTest, ARunThatWillNotStopEndsTheProgramSayingWhereItTookTheWord) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        const char* text;
        const char* said;
    } cases[] = {
        // The word came while the thread ran native code: it takes it at its next call.
        {"a native loop begun after the word came", "spin(1)\nlocal n = 1\nspin()\n",
         R"(A script would not stop \(\[string "spin\(1\)\.\.\."\]:3\))"},
        // The word came when no call could take it any more.
        {"a native loop begun before the word came", "local n = 1\nspin()\n",
         R"(A script would not stop \(its place is unknown\))"},
        // Every run the loop begins is stopped, changing the open runs each time; the share
        // of the run around them is what would not stop.
        {"a native loop of runs that ignores their stops",
         "local n = 1\nagain(function() local m = 0 end)\n",
         R"(A script would not stop \(\[string "local n = 1\.\.\."\]:2\))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(RunUnbounded(c.text), ::testing::ExitedWithCode(TScriptLimits::kLastLineStatus),
                    c.said);
    }
}

}  // namespace
}  // namespace KS50
