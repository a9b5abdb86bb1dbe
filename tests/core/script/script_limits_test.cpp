// The bounds of a script state: a script that runs for too long without giving the frame back
// is stopped with an error naming its script and line, however it tries to catch the error,
// and one that asks for too much memory gets "not enough memory"; either way the state goes on.
// A script that waits (a coroutine, a fiber blocked in native code) or a frame that passes
// starts a new run.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <time.h>

#include <memory>
#include <regex>
#include <string>

#include "core/script/script.h"
#include "core/script/script_limits.h"
#include "core/settings/settings.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/sanitizer_runtime.h"

namespace KS50 {
namespace {

// The time limit of the scripts made while it lives, as the setting gives it.
class TTimeLimit {
public:
    explicit TTimeLimit(const char* seconds) : saved_(TSettings::Get("scripttimelimit", "")) {
        TSettings::Set("scripttimelimit", seconds);
    }
    ~TTimeLimit() { TSettings::Set("scripttimelimit", saved_); }
    TTimeLimit(const TTimeLimit&) = delete;
    TTimeLimit& operator=(const TTimeLimit&) = delete;

private:
    TString saved_;
};

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Calls its argument back through the script, from native code inside Lua.
int CallBack(lua_State* state) {
    lua_pushvalue(state, 1);
    TScript::FromState(state)->RunFunction(0, 0);
    return 0;
}

// Waits in native code: on a fiber the coroutine's whole machine stack is kept.
int Wait(lua_State* state) {
    return TScript::Yield(state, 0);
}

int Cpu(lua_State* state) {
    lua_pushnumber(state, ThreadSeconds());
    return 1;
}

int Frame(lua_State* /*state*/) {
    MarkScriptFrame();
    return 0;
}

// How many runs are open on the state.
int Depth(lua_State* state) {
    lua_pushinteger(state, TScriptLimits::Of(state)->GetOpenRuns());
    return 1;
}

// Calls its first argument with the others as a protected call of its own through the API: a
// run of its own.
int Nest(lua_State* state) {
    if (lua_pcall(state, lua_gettop(state) - 1, 0, 0) != 0) {
        lua_pop(state, 1);
    }
    return 0;
}

// Steps the script's waiting coroutine from native code, inside whatever runs are open.
int Step(lua_State* state) {
    TScript::FromState(state)->Animate();
    return 0;
}

std::unique_ptr<TScript> MakeScript() {
    auto script = std::make_unique<TScript>();
    lua_State* state = script->GetState();
    lua_register(state, "callback", &CallBack);
    lua_register(state, "wait", &Wait);
    lua_register(state, "cpu", &Cpu);
    lua_register(state, "depth", &Depth);
    lua_register(state, "step", &Step);
    lua_register(state, "nest", &Nest);
    return script;
}

constexpr const char* kStopped = "the script ran for 0.2 s without giving the frame back";
constexpr double kLimit = 0.2;

// A script of a table of cases, and what it shows.
struct TScriptCase {
    const char* what;
    const char* text;
};

TEST(ScriptLimits, ALoopThatNeverEndsIsStoppedWithItsScriptAndLineHoweverItCatches) {
    const TScriptCase cases[] = {
        {"a plain loop", "x = 0\nwhile true do x = x + 1 end"},
        {"a loop around pcall",
         "local f = function() while true do end end\nwhile true do pcall(f) end"},
        {"a loop around xpcall with a handler that loops too",
         "local loop = function() while true do end end\n"
         "while true do xpcall(loop, loop) end"},
        {"a loop resuming coroutines that loop",
         "local f = function() while true do end end\n"
         "while true do coroutine.resume(coroutine.create(f)) end"},
        {"a wrapped coroutine", "local f = coroutine.wrap(function() while true do end end)\nf()"},
        {"a loop calling back through native code",
         "local f = function() for i = 1, 100 do end end\nwhile true do callback(f) end"},
        {"a loop inside the native call back", "x = 0\ncallback(function() while true do end end)"},
    };
    TTimeLimit limit("0.2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TLogCapture log;
        std::unique_ptr<TScript> script = MakeScript();
        script->DoLuaString(c.text);
        const std::string text = log.Text();
        EXPECT_TRUE(std::regex_search(text, std::regex(R"(\]:[12]: )" + std::string(kStopped))))
            << text;
        // The state goes on: the next call is a new run.
        script->DoLuaString("after = 1 for i = 1, 10000 do end");
        EXPECT_EQ(script->GetGlobalNumber("after"), 1.0) << log.Text();
    }
}

TEST(ScriptLimits, TheStopNamesTheFileAndLineOfAScriptFileAndOfAContinuation) {
    TTimeLimit limit("0.2");
    test::TScratchAssets assets;
    assets.Write("scenes/endless.lua", "-- a scene\nlocal n = 0\n\nwhile true do n = n + 1 end\n");
    test::TLogCapture log;
    std::unique_ptr<TScript> script = MakeScript();
    EXPECT_FALSE(script->DoFile("scenes/endless.lua"));
    EXPECT_NE(log.Text().find("scenes/endless.lua:4: " + std::string(kStopped)), std::string::npos)
        << log.Text();
    // A continuation runs as a coroutine (on a fiber unless `nojit`); stopped in its first
    // step, it is over and the script has nothing left to step.
    script->DoLuaString("function start()\nreturn function()\nwait()\nwhile true do end end end");
    lua_getglobal(script->GetState(), "start");
    ASSERT_EQ(script->RunFunction(0, 1), 0);
    ASSERT_TRUE(script->IsYielded());
    script->Animate();
    EXPECT_FALSE(script->IsYielded());
    EXPECT_EQ(script->GetActiveChild(), nullptr);
    EXPECT_TRUE(std::regex_search(log.Text(), std::regex(R"(\]:4: )" + std::string(kStopped))))
        << log.Text();
}

// Each step of a coroutine that waits is a run of its own, however long all of them take
// together: waiting in Lua (`coroutine.yield`), or in native code on the coroutine's fiber.
TEST(ScriptLimits, ACoroutineThatWaitsHasGivenTheFrameBack) {
    TTimeLimit limit("0.2");
    for (const char* wait : {"coroutine.yield()", "wait()"}) {
        SCOPED_TRACE(wait);
        test::TLogCapture log;
        std::unique_ptr<TScript> script = MakeScript();
        script->DoLuaString(("function start() return function() steps = 0 while not done do "
                             "for i = 1, 20000 do end steps = steps + 1 " +
                             std::string(wait) + " end finished = 1 end end")
                                .c_str());
        lua_getglobal(script->GetState(), "start");
        ASSERT_EQ(script->RunFunction(0, 1), 0);
        // Steps until the coroutine has had three times the limit in all; a hang bound on the
        // count of steps besides.
        const double began = ThreadSeconds();
        for (int step = 0; step < 100000 && ThreadSeconds() - began < 0.6; ++step) {
            ASSERT_TRUE(script->IsYielded()) << log.Text();
            script->Animate();
        }
        script->DoLuaString("done = true");
        script->Animate();
        EXPECT_EQ(script->GetGlobalNumber("finished"), 1.0) << log.Text();
        EXPECT_GT(script->GetGlobalNumber("steps"), 1.0);
        EXPECT_EQ(log.Text().find("without giving the frame back"), std::string::npos)
            << log.Text();
    }
}

// A state run by native code of its own (no script around it): a frame that passes starts a
// new run, as when a native call lets the main loop draw.
TEST(ScriptLimits, AFrameStartsANewRun) {
    const char* const kLoop =
        "local start = cpu() while cpu() - start < 0.6 do if frames then frame() end end "
        "return 'done'";
    for (const bool frames : {true, false}) {
        SCOPED_TRACE(frames ? "a frame each turn" : "no frame");
        TScriptLimits limits(0.2);
        lua_State* state = TScriptLimits::NewState(&limits);
        ASSERT_NE(state, nullptr);
        lua_register(state, "cpu", &Cpu);
        lua_register(state, "frame", &Frame);
        lua_pushboolean(state, frames ? 1 : 0);
        lua_setglobal(state, "frames");
        ASSERT_EQ(luaL_loadstring(state, kLoop), 0);
        const int status = lua_pcall(state, 0, 1, 0);
        const std::string result = lua_tostring(state, -1);
        if (frames) {
            EXPECT_EQ(status, 0) << result;
            EXPECT_EQ(result, "done");
        } else {
            EXPECT_EQ(status, LUA_ERRRUN);
            EXPECT_NE(result.find(kStopped), std::string::npos) << result;
        }
        lua_close(state);
    }
}

// The bounds are the sanitized build's own wherever the program runs under a sanitizer: the
// fuzz targets check the same as they start, as clang builds them.
TEST(ScriptLimits, ASanitizedBuildHasTheSanitizedBounds) {
    EXPECT_EQ(ks50_testing::ScriptLimitsSanitizerMismatch(), "");
}

TEST(ScriptLimits, TheSettingGivesTheTimeLimitAndNonsenseGivesTheDefault) {
    const struct {
        const char* setting;
        double seconds;
    } cases[] = {{"600", 600},
                 {"0.5", 0.5},
                 {"", TScriptLimits::kDefaultTimeLimit},
                 {"0", TScriptLimits::kDefaultTimeLimit},
                 {"-3", TScriptLimits::kDefaultTimeLimit},
                 {"soon", TScriptLimits::kDefaultTimeLimit}};
    for (const auto& c : cases) {
        TTimeLimit limit(c.setting);
        EXPECT_EQ(TScriptLimits::SettingTimeLimit(), c.seconds) << c.setting;
    }
}

// At the state's real limit: a script asking for more than it may hold in large blocks gets "not
// enough memory", the log says so, the memory comes back and the state goes on.
TEST(ScriptLimits, AScriptAskingForTooMuchMemoryGetsNotEnoughMemoryAndTheStateGoesOn) {
    const TScriptCase cases[] = {
        {"strings of a MiB",
         "local s = string.rep('x', 2^20) local t = {}\n"
         "for i = 1, 1e6 do t[i] = s .. i end"},
    };
    TTimeLimit limit("600");  // a slow machine fills the memory at its own pace
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TLogCapture log;
        std::unique_ptr<TScript> script = MakeScript();
        const TScriptLimits* limits = TScriptLimits::Of(script->GetState());
        ASSERT_NE(limits, nullptr);
        script->DoLuaString(c.text);
        EXPECT_NE(log.Text().find("not enough memory"), std::string::npos) << log.Text();
        EXPECT_LE(limits->GetPeak(), TScriptLimits::kMemoryLimit);
        script->DoLuaString("after = 1");
        EXPECT_EQ(script->GetGlobalNumber("after"), 1.0) << log.Text();
        EXPECT_LT(limits->GetUsed(), TScriptLimits::kMemoryLimit / 4);
    }
}

// Every continuation writes the built-ins again, in the room kept beyond the limit for the
// framework's own blocks. A script that fills its state and guards its globals, a library's table
// and package.loaded, with the slots of the built-ins emptied, has none of its code run there:
// it never holds more than the limit, and the built-ins come back all the same.
TEST(ScriptLimits, ContinuationsAtTheLimitRunNoScriptCodeWhereTheBuiltInsAreWritten) {
    TTimeLimit limit("600");
    test::TLogCapture log;
    std::unique_ptr<TScript> script = MakeScript();
    const TScriptLimits* limits = TScriptLimits::Of(script->GetState());
    ASSERT_NE(limits, nullptr);
    script->DoLuaString(
        "held, calls = {}, 0\n"
        "local function grab(t, k, v)\n"
        "  calls = calls + 1\n"
        "  for i = 1, 64 do held[#held + 1] = string.rep('y', 2^14 + #held) end\n"
        "  rawset(t, k, v)\n"
        "end\n"
        "local guard = { __newindex = grab, __index = function(t, k) grab(t, k, nil) end }\n"
        "_VERSION, tostring, string.len, package.loaded.table = nil, nil, nil, nil\n"
        "setmetatable(_G, guard) setmetatable(string, guard) setmetatable(package.loaded, guard)\n"
        "local ok = true\n"
        "while ok do ok = pcall(function() held[#held + 1] = string.rep('x', 2^20 + #held) end) "
        "end");
    EXPECT_GT(limits->GetUsed(), TScriptLimits::kMemoryLimit - (std::size_t(2) << 20));
    for (int i = 0; i < 100; ++i) {
        script->DoLuaString("return function() end");
    }
    lua_State* state = script->GetState();
    lua_pushliteral(state, "calls");
    lua_rawget(state, LUA_GLOBALSINDEX);
    EXPECT_EQ(lua_tonumber(state, -1), 0);
    lua_pop(state, 1);
    EXPECT_LE(limits->GetPeak(), TScriptLimits::kMemoryLimit + TScriptLimits::kOwnRoom);
    EXPECT_EQ(script->GetGlobalString("_VERSION"), "Lua 5.1");
    script->DoLuaString(
        "held = nil collectgarbage()\n"
        "rawset(_G, 'back', tostring(rawget(_G, 'tostring') ~= nil and rawget(string, 'len') ~= "
        "nil\n"
        "  and rawget(package.loaded, 'table') == rawget(_G, 'table')))");
    EXPECT_EQ(script->GetGlobalString("back"), "true") << log.Text();
}

// Garbage is never what a script is refused for: the longest strings the library makes, made
// one after another and each let go, come to many times the limit, and the collector left to
// its own pace would let them pile up past it.
TEST(ScriptLimits, LongStringsMadeOneAfterAnotherAreNeverRefusedForTheirGarbage) {
    TTimeLimit limit("600");
    test::TLogCapture log;
    std::unique_ptr<TScript> script = MakeScript();
    script->DoLuaString(
        "kept = string.rep('k', 2^24) made = 0\n"
        "for i = 1, 48 do\n"
        "  local s = string.format('%s%d', string.rep('x', 2^24 - 8), i)\n"
        "  made = made + #s\n"
        "end");
    EXPECT_EQ(log.Text().find("not enough memory"), std::string::npos) << log.Text();
    EXPECT_EQ(script->GetGlobalNumber("made"), 48.0 * (16777216 - 8) + 9 + 2 * 39);
}

// Each call native code makes into the script is a run of its own: a call stopped inside
// another (a command run by the message loop) ends there, logged once with the looping line,
// and the run around it goes on to its end.
TEST(ScriptLimits, AStoppedCallEndsWhereNativeCodeMadeItAndTheCallerGoesOn) {
    TTimeLimit limit("0.2");
    test::TLogCapture log;
    std::unique_ptr<TScript> script = MakeScript();
    script->DoLuaString(
        "local ok = pcall(callback, function()\n  while true do end\nend)\n"
        "after = 1\n"
        "for i = 1, 3 do pcall(callback, function() end) end\n"
        "after = 2");
    EXPECT_EQ(script->GetGlobalNumber("after"), 2.0) << log.Text();
    const std::string text = log.Text();
    const std::regex stop(R"(\]:2: )" + std::string(kStopped));
    EXPECT_EQ(
        std::distance(std::sregex_iterator(text.begin(), text.end(), stop), std::sregex_iterator()),
        1)
        << text;
    EXPECT_EQ(text.find(":1: " + std::string(kStopped)), std::string::npos) << text;
}

// A function native code calls again and again (a particle effect's Update read from its global
// at every frame) that was stopped is not called again: stopped at every call, it would take
// the limit's time at every frame. Other functions, and a function made anew, still run.
TEST(ScriptLimits, AFunctionStoppedForItsTimeIsNotCalledAgain) {
    TTimeLimit limit("0.2");
    test::TLogCapture log;
    std::unique_ptr<TScript> script = MakeScript();
    script->DoLuaString(
        "looped, others = 0, 0\n"
        "function Update() looped = looped + 1 while true do end end\n"
        "function Other() others = others + 1 end");
    lua_State* state = script->GetState();
    for (int frame = 0; frame < 3; ++frame) {
        for (const char* name : {"Update", "Other"}) {
            lua_getglobal(state, name);
            const int status = script->RunFunction(0, 0);
            lua_settop(state, 0);
            EXPECT_EQ(status != 0, std::string(name) == "Update") << name;
        }
    }
    EXPECT_EQ(script->GetGlobalNumber("looped"), 1.0);
    EXPECT_EQ(script->GetGlobalNumber("others"), 3.0);
    const std::string text = log.Text();
    EXPECT_EQ(text.find(kStopped), text.rfind(kStopped)) << text;
    EXPECT_NE(text.find("A script function stopped for its time is not called again"),
              std::string::npos)
        << text;
    script->DoLuaString("function Update() looped = looped + 1 end");
    lua_getglobal(state, "Update");
    EXPECT_EQ(script->RunFunction(0, 0), 0);
    lua_settop(state, 0);
    EXPECT_EQ(script->GetGlobalNumber("looped"), 2.0);
}

// A loop that begins short runs one after another, each far under the limit, is stopped for
// their share together; the stop ends the run whose code loops (a command the message loop
// ran), and the run around it (the loop) goes on.
TEST(ScriptLimits, ALoopOfShortRunsEndsTheRunThatLoopsAndNothingAboveIt) {
    TTimeLimit limit("0.2");
    test::TLogCapture log;
    std::unique_ptr<TScript> script = MakeScript();
    const double began = ThreadSeconds();
    script->DoLuaString(
        "local short = function() local n = 0 for i = 1, 2e4 do n = n + 1 end end\n"
        "callback(function()\n  while true do callback(short) end\nend)\n"
        "after = 1");
    // The share of the runs together, and a look of the watchdog or the hook past it.
    EXPECT_LT(ThreadSeconds() - began, (TScriptLimits::kNestedShare + 1) * kLimit);
    EXPECT_EQ(script->GetGlobalNumber("after"), 1.0) << log.Text();
    const std::string text = log.Text();
    const std::regex stop(R"(\]:[123]: )" + std::string(kStopped));
    EXPECT_EQ(
        std::distance(std::sregex_iterator(text.begin(), text.end(), stop), std::sregex_iterator()),
        1)
        << text;
}

// A fiber that waited inside a nested run is resumed from deeper inside other runs: each of its
// records ends where it lies then, not where it lay when the fiber began to wait.
TEST(ScriptLimits, AFiberResumedAtAnotherDepthEndsItsOwnRecords) {
    TTimeLimit limit("600");
    test::TLogCapture log;
    std::unique_ptr<TScript> script = MakeScript();
    script->DoLuaString(
        "function start() return function()\n"
        "  nest(function() wait() inside = depth() end)\n"
        "  after = depth()\n"
        "end end");
    lua_State* state = script->GetState();
    lua_getglobal(state, "start");
    ASSERT_EQ(script->RunFunction(0, 1), 0) << log.Text();
    ASSERT_TRUE(script->IsYielded());
    const TScriptLimits* limits = TScriptLimits::Of(state);
    EXPECT_EQ(limits->GetOpenRuns(), 0);
    // Straight through the API: the script's own calls would wait for the coroutine.
    ASSERT_EQ(luaL_loadstring(state,
                              "nest(function() nest(function() nest(function()\n"
                              "  outer = depth() step() back = depth()\n"
                              "end) end) end)"),
              0);
    ASSERT_EQ(lua_pcall(state, 0, 0, 0), 0) << lua_tostring(state, -1);
    lua_getglobal(state, "outer");
    const double outer = lua_tonumber(state, -1);
    lua_pop(state, 1);
    EXPECT_EQ(outer, 4.0);
    // The resume is a run, and the runs the fiber waited in (the call that runs the
    // coroutine's function, and the nested one) come back on top of it.
    const struct {
        const char* name;
        double depth;
    } expected[] = {{"inside", outer + 3}, {"after", outer + 2}, {"back", outer}};
    for (const auto& e : expected) {
        lua_getglobal(state, e.name);
        EXPECT_EQ(lua_tonumber(state, -1), e.depth) << e.name << "\n" << log.Text();
        lua_pop(state, 1);
    }
    EXPECT_EQ(limits->GetOpenRuns(), 0);
}

// Time that runs no Lua instruction is seen too: a native loop calling a native function (the
// reader of `load`), a loop of few instructions around long library calls, and one that makes
// each call a run of its own, which changes the open runs at every call. Each ends within its
// share and a look past it, and the match it was in (which no stop enters) and the next.
TEST(ScriptLimits, TimeSpentOutsideLuaInstructionsIsStopped) {
    const char* const kText = "s = string.rep('a', 2^18)";
    const TScriptCase cases[] = {
        {"load with a native reader", "x = 1\npcall(load, collectgarbage)"},
        {"long matches in a short loop", "x = 1\nwhile true do pcall(string.find, s, '.-b') end"},
        {"long matches each in a run of its own",
         "x = 1\nwhile true do nest(string.find, s, '.-b') end"},
    };
    double match = 0;
    {
        TTimeLimit unbounded("600");
        std::unique_ptr<TScript> script = MakeScript();
        script->DoLuaString(kText);
        lua_State* state = script->GetState();
        const double began = ThreadSeconds();
        ASSERT_EQ(luaL_dostring(state, "pcall(string.find, s, '.-b')"), 0);
        match = ThreadSeconds() - began;
    }
    TTimeLimit limit("0.2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TLogCapture log;
        std::unique_ptr<TScript> script = MakeScript();
        script->DoLuaString(kText);
        const double began = ThreadSeconds();
        script->DoLuaString(c.text);
        const double spent = ThreadSeconds() - began;
        EXPECT_NE(log.Text().find(":2: " + std::string(kStopped)), std::string::npos) << log.Text();
        EXPECT_LT(spent, (TScriptLimits::kNestedShare + 1) * kLimit + 2 * match)
            << "one match took " << match << " s";
        script->DoLuaString("after = 1");
        EXPECT_EQ(script->GetGlobalNumber("after"), 1.0) << log.Text();
    }
}

// No script code runs as the handler of a stop or of a refused block: a handler that loops
// would otherwise run where nothing stops it. The script's own errors still reach "_ALERT".
TEST(ScriptLimits, NoScriptHandlerRunsForAStopOrARefusal) {
    const TScriptCase cases[] = {
        {"_ALERT that loops", "_ALERT = function() while true do end end\nwhile true do end"},
        {"_ALERT that loops at an ordinary error",
         "_ALERT = function() while true do end end\nerror('plain')"},
        {"xpcall's handler that loops after a refusal",
         "xpcall(function() local t = {} while true do t[#t + 1] = string.rep('x', 2^20) .. #t "
         "end end, function() while true do end end)\nafter = 1"},
    };
    TTimeLimit limit("0.2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TLogCapture log;
        std::unique_ptr<TScript> script = MakeScript();
        script->DoLuaString(c.text);
        script->DoLuaString("done = 1");
        EXPECT_EQ(script->GetGlobalNumber("done"), 1.0) << log.Text();
    }
}

// A state of a small limit run by native code of its own.
class SmallState : public ::testing::Test {
protected:
    static constexpr std::size_t kLimit = std::size_t(2) << 20;

    SmallState() : limits(600, kLimit), state(TScriptLimits::NewState(&limits)) {
        luaL_openlibs(state);
    }
    ~SmallState() override { lua_close(state); }

    // Runs `text` protected; its error message, or empty.
    std::string Run(const char* text) {
        if (luaL_loadstring(state, text) != 0) {
            return lua_tostring(state, -1);
        }
        std::string error;
        if (lua_pcall(state, 0, 0, 0) != 0) {
            error = lua_isstring(state, -1) ? lua_tostring(state, -1) : "?";
            lua_pop(state, 1);
        }
        return error;
    }

    TScriptLimits limits;
    lua_State* state;
};

// Inside a run every block is refused at the limit, so the room kept for the framework's own
// pushes stays whole however the script fills the state; native code outside a run can still
// push while the state holds all the script may.
TEST_F(SmallState, AScriptNeverReachesTheRoomKeptForNativeCode) {
    const std::string error = Run("chain = nil\nwhile true do chain = {chain} end");
    EXPECT_NE(error.find("not enough memory"), std::string::npos) << error;
    EXPECT_GT(limits.GetUsed(), kLimit - kLimit / 8);
    EXPECT_LE(limits.GetPeak(), kLimit);
    // Unprotected pushes while the state holds more than its limit: a refusal here would end
    // the program.
    for (int i = 0; i < 10000; ++i) {
        lua_pushfstring(state, "name %d", i);
        lua_setfield(state, LUA_REGISTRYINDEX, "scratch");
    }
    EXPECT_EQ(Run("chain = nil collectgarbage() x = 1"), "");
    EXPECT_LT(limits.GetUsed(), kLimit);
}

// A run begins with the full collection a refusal asked for, which shrinks a stack a deep call
// left large: the call the run was begun for is found on the stack after it, not before.
TEST_F(SmallState, TheCollectionARunBeginsWithLeavesItsCallWhole) {
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Run("local function deep(n) if n > 0 then return deep(n - 1) + 1 end return 0 "
                      "end\nassert(deep(5000) == 5000)"),
                  "");
        EXPECT_NE(Run("local s = string.rep('x', 2^22)").find("not enough memory"),
                  std::string::npos);
        EXPECT_EQ(Run("called = (called or 0) + 1"), "");
    }
    lua_getfield(state, LUA_GLOBALSINDEX, "called");
    EXPECT_EQ(lua_tonumber(state, -1), 3);
    lua_pop(state, 1);
}

TEST_F(SmallState, LargeBlocksAndADoublingTableAreRefusedAtTheLimitAndGarbageDoesNotCount) {
    EXPECT_NE(Run("local t = {} for i = 1, 1e6 do t[i] = string.rep('x', 2^16) .. i end")
                  .find("not enough memory"),
              std::string::npos);
    EXPECT_LE(limits.GetPeak(), kLimit);
    EXPECT_NE(Run("local t = {} for i = 1, 2^30 do t[i] = i end").find("not enough memory"),
              std::string::npos);
    EXPECT_LE(limits.GetPeak(), kLimit);
    // Many times the limit made and dropped again.
    EXPECT_EQ(Run("for i = 1, 2000 do local t = {} for j = 1, 1000 do t[j] = j end end"), "");
}

}  // namespace
}  // namespace KS50
