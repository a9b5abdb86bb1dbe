/*
 * Exercises the game-state store through its C++ calls and through the Lua functions it adds to
 * the window script. A change is stored and offered to the handlers in the order they were added
 * until one takes it; a read passes its value through the handlers' filters in that same order.
 * RecordingHandler logs what it is offered, which makes the order visible. The other tests concern
 * lifetime: the store is made on the first Get while a platform runs and, once released, stays
 * gone for the rest of that run.
 */
#include "services/game_state/game_state.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/sound/sound_manager.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "services/game_state/game_state_handler.h"
#include "tests/services/support/running_platform.h"

namespace KS50 {
namespace {

// Records what it is offered and answers as configured.
class RecordingHandler : public TGameStateHandler {
public:
    // The log is borrowed and is written to even by the destructor, so it has to outlive the
    // handler.
    RecordingHandler(std::vector<std::string>* log, const char* tag) : log_(log), tag_(tag) {}
    ~RecordingHandler() override { log_->push_back(tag_ + " deleted"); }

    bool OnStateChange(const TString& name, const TString& value) override {
        log_->push_back(tag_ + " " + name.CStr() + "=" + value.CStr());
        // With takes left empty a handler takes no named change, and later handlers see it too.
        return name == takes;
    }
    TString FilterState(const TString& name, const TString& value) override {
        return name == filters ? value + "+" + tag_.c_str() : value;
    }
    bool QueryRestartMode() override { return restart; }
    bool QueryMuteGame() override { return mute; }
    void Shutdown() override {
        log_->push_back(tag_ + " shutdown");
        TGameStateHandler::Shutdown();
    }

    TString takes;
    TString filters;
    bool restart = false;
    bool mute = false;

private:
    std::vector<std::string>* log_;
    std::string tag_;
};

class GameStateTest : public ::testing::Test {
protected:
    // Start-up makes the registry before anything sets a value.
    void SetUp() override { ASSERT_NE(TGameState::Get(), nullptr); }

    RecordingHandler* AddHandler(const char* tag) {
        auto handler = std::make_unique<RecordingHandler>(&log_, tag);
        // Fetched before the move empties the unique_ptr. The store owns the handler from then on,
        // so the pointer is good only until the store is released.
        RecordingHandler* raw = handler.get();
        AddGameStateHandler(std::move(handler));
        return raw;
    }
    TWindowScript& Script() { return *TWindowManager::Get()->GetScript(); }

    // Declared before running_ and therefore destroyed after it, so handlers that go with the
    // platform can still log their end.
    std::vector<std::string> log_;
    test::TRunningPlatform running_;
};

TEST(GameStateWithoutPlatform, GetGivesNull) {
    EXPECT_EQ(TGameState::Get(), nullptr);
}

// The ++ prefix ignores the value passed and adds 1 to the stored one, with an unset name counting
// as 0. Handlers are offered the name without the prefix and the new value.
TEST_F(GameStateTest, IncrementsCountFromNothingAndOfferTheBareName) {
    TGameState* state = TGameState::Get();
    ASSERT_NE(state, nullptr);
    AddHandler("a");
    for (int i = 0; i < 3; ++i) {
        state->SetValue("++score", "ignored");
    }
    EXPECT_EQ(state->GetValue("score"), "3");
    EXPECT_EQ(log_, (std::vector<std::string>{"a score=1", "a score=2", "a score=3"}));
    state->SetValue("word", "text");
    state->SetValue("++word", "");
    // Text that is not a number counts as 0, so one step gives 1.
    EXPECT_EQ(state->GetValue("word"), "1");
    state->SetIntValue("big", 2147483647);
    state->SetValue("++big", "");  // must not overflow
    EXPECT_NE(state->GetValue("big"), "");
}

TEST_F(GameStateTest, AHandlerThatTakesAChangeHidesItFromLaterOnesButTheValueIsStored) {
    RecordingHandler* first = AddHandler("first");
    AddHandler("second");
    first->takes = "level";
    Script().DoLuaString(
        "_SetState('level', '4'); _SetState('score', 9); level = GetState('level')");
    // There is no level entry for the second handler, and the Lua number 9 arrives as text.
    EXPECT_EQ(log_, (std::vector<std::string>{"first level=4", "first score=9", "second score=9"}));
    EXPECT_EQ(Script().GetGlobalString("level"), "4");
}

TEST_F(GameStateTest, ReadsPassThroughEveryFilterInOrderEvenForUnsetNames) {
    TGameState* state = TGameState::Get();
    AddHandler("a")->filters = "never";
    AddHandler("b")->filters = "never";
    // An unset name starts as empty text; the first filter makes it +a and the second +a+b.
    EXPECT_EQ(state->GetValue("never"), "+a+b");
    EXPECT_EQ(state->GetValue("other"), "");
}

// The repeated 1 must not save the volume a second time: it would save 0, and the later 0 would
// then restore silence instead of 0.75.
TEST_F(GameStateTest, MuteWithoutHandlersSilencesAndRestoresTheMasterVolume) {
    TGameState::Get();
    TSoundManager sound;
    sound.SetVolume(0.75f);
    const struct {
        const char* value;
        float volume;
        bool muted;
    } steps[] = {
        {"1", 0.0f, true},    // mutes
        {"1", 0.0f, true},    // again: nothing changes
        {"2", 0.0f, true},    // still non-zero
        {"0", 0.75f, false},  // restores
        {"0", 0.75f, false},
    };
    for (const auto& step : steps) {
        Script().DoLuaString(TString("_SetState('mute', '") + step.value +
                             "'); m = QueryMuteGame()");
        EXPECT_EQ(sound.GetVolume(TSoundManager::kAllGroups), step.volume) << step.value;
        // Turns the boolean into text, so that it can be read back with GetGlobalString.
        Script().DoLuaString("mText = tostring(m)");
        EXPECT_EQ(Script().GetGlobalString("mText"), step.muted ? "true" : "false") << step.value;
    }
}

TEST_F(GameStateTest, QueriesAskHandlersInOrder) {
    TGameState* state = TGameState::Get();
    EXPECT_FALSE(state->QueryRestartMode());
    EXPECT_FALSE(state->QueryJumpToMenu());
    EXPECT_FALSE(state->QueryMuteGame());
    RecordingHandler* handler = AddHandler("a");
    handler->restart = true;
    handler->mute = true;
    EXPECT_TRUE(state->QueryRestartMode());
    EXPECT_TRUE(state->QueryMuteGame());
    Script().DoLuaString("r = tostring(QueryRestartMode()); j = tostring(QueryJumpToMenu())");
    EXPECT_EQ(Script().GetGlobalString("r"), "true");
    // RecordingHandler does not override QueryJumpToMenu, so this is the base class's answer.
    EXPECT_EQ(Script().GetGlobalString("j"), "false");
}

TEST_F(GameStateTest, ReleaseShutsDownHandlersInOrderAndBuildsNoNewRegistry) {
    ASSERT_NE(TGameState::Get(), nullptr);
    AddHandler("a");
    AddHandler("b");
    ReleaseGameState();
    // One handler is shut down and deleted before the next is shut down, so a handler's Shutdown
    // cannot count on those added before it.
    EXPECT_EQ(log_,
              (std::vector<std::string>{"a shutdown", "a deleted", "b shutdown", "b deleted"}));
    EXPECT_EQ(GetGameStateHandlerCount(), 0);
    EXPECT_EQ(TGameState::Get(), nullptr);
    // The script can no longer reach the released registry.
    lua_State* lua = Script().GetState();
    lua_getfield(lua, LUA_GLOBALSINDEX, "GetState");
    EXPECT_TRUE(lua_isnil(lua, -1));
    lua_pop(lua, 1);
    Script().DoLuaString("_SetState('a', 'b')");  // nil call: logged, harmless
}

// A strict script: reading or writing a global that is not there raises.
constexpr const char* kStrictGuard =
    "setmetatable(_G, {"
    " __index = function(_, name) error('undeclared global ' .. tostring(name), 2) end,"
    " __newindex = function(_, name) error('assignment to undeclared ' .. tostring(name), 2) end"
    "})";

// The registry is made on first use and released at exit, both outside any protected call: a
// script guarding its globals neither ends the program there nor keeps the functions from it.
TEST(GameStateGuarded, AStrictScriptSeesTheFunctionsComeAndGo) {
    test::TRunningPlatform run;
    TWindowScript& script = *TWindowManager::Get()->GetScript();
    // In place before the first Get, so the store has to add its functions past a __newindex that
    // raises.
    script.DoLuaString(kStrictGuard);
    ASSERT_NE(TGameState::Get(), nullptr);
    script.DoLuaString("_SetState('level', '5')");
    EXPECT_EQ(TGameState::Get()->GetValue("level"), "5");
    // A script that took one of the functions away: its name is no longer there to clear.
    script.DoLuaString("rawset(_G, 'QueryMuteGame', nil)");
    ReleaseGameState();
    lua_State* lua = script.GetState();
    lua_pushstring(lua, "GetState");
    // The raw read goes past the guard: a plain one would call its __index for the missing name
    // and raise outside a protected call, which ends the program.
    lua_rawget(lua, LUA_GLOBALSINDEX);
    EXPECT_TRUE(lua_isnil(lua, -1));
    lua_pop(lua, 1);
}

TEST(GameStateRuns, EachRunHasItsOwnRegistry) {
    {
        test::TRunningPlatform run;
        ASSERT_NE(TGameState::Get(), nullptr);
        ReleaseGameState();
        EXPECT_EQ(TGameState::Get(), nullptr);  // released for the rest of this run
    }
    {
        // A run that ends without releasing its registry.
        test::TScratchAssets assets;
        auto platform = std::make_unique<TPlatform>(
            CreatePlatformData(nullptr, nullptr, "game", 0, /*allowMultiple=*/true));
        // Stays behind in the old store; the next run's store must not show this value.
        TGameState::Get()->SetValue("level", "9");
        platform.reset();
        // Settings are global and would otherwise carry over into the next run.
        TSettings::Clear();
    }
    test::TRunningPlatform next;
    // The first Get of the new run has to give a new store and not the one left behind, which
    // still held level as 9.
    TGameState* fresh = TGameState::Get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetValue("level"), "");
    // The stale registry's end did not take the new one's functions from the script.
    TWindowScript& script = *TWindowManager::Get()->GetScript();
    script.DoLuaString("_SetState('level', '4'); level = GetState('level')");
    EXPECT_EQ(script.GetGlobalString("level"), "4");
}

}  // namespace
}  // namespace KS50
