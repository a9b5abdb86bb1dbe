#include "core/window/window_script.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>

#include "core/script/lua_function.h"
#include "core/script/script_faults.h"
#include "core/time/app_time.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "tests/core/window/script_world.h"

namespace KS50 {
namespace {

int gNow = 1000;
int FakeNow() {
    return gNow;
}

// A screen, a window manager and its window script, with a clock the test moves. Scripts run
// as the script's coroutine, stepped by Step as the frame loop would.
class Dialogs : public test::TScriptWorld {
public:
    Dialogs() { previousTime_ = SetAppTimeSource(&FakeNow); }
    ~Dialogs() { SetAppTimeSource(previousTime_); }

    void Step(int times = 1, int milliseconds = 0) {
        for (int i = 0; i < times; ++i) {
            gNow += milliseconds;
            manager.Update();
        }
    }
    std::string Global(const char* name) { return script->GetGlobalString(name).CStr(); }
    // A handle on the function `text` compiles to, as native code holds a script's callback.
    std::unique_ptr<TLuaFunction> Function(const char* text) {
        lua_State* main = script->GetMainState();
        luaL_loadstring(main, text);
        return std::make_unique<TLuaFunction>(main);
    }
    double Number(const char* name) { return script->GetGlobalNumber(name); }

private:
    TAppTimeSource previousTime_ = nullptr;
};

TEST(WindowScript, WaitsForAMessageWithoutTimeOut) {
    Dialogs dialogs;
    dialogs.Start("local m = WaitForMessage(); got = m.name; kind = m.type");
    dialogs.Step(3, 1000);
    EXPECT_EQ(dialogs.script->GetScriptState(), TWindowScript::kWaiting);
    EXPECT_EQ(dialogs.Global("got"), "");
    dialogs.Deliver(TMessage::kButtonPress, "ok");
    EXPECT_EQ(dialogs.Global("got"), "ok");
    EXPECT_EQ(dialogs.Number("kind"), TMessage::kButtonPress);
}

// The message for a waiting script is pushed outside every call into the script, in the room
// kept for the framework's own pushes: a refusal there would end the program, as nothing could
// catch it. The block refused here is the first the script itself asks for once it runs: the
// text of the message's name.
TEST(WindowScript, AMessageForAWaitingScriptIsNeverRefusedItsMemory) {
    Dialogs dialogs;
    dialogs.Start("kind = 0; local m = WaitForMessage(); kind = m.type; got = m.name");
    dialogs.Step(1, 10);
    ASSERT_EQ(dialogs.script->GetScriptState(), TWindowScript::kWaiting);
    RefuseScriptGrowthAt(1);
    dialogs.Deliver(TMessage::kButtonPress, "a name never made before");
    RefuseScriptGrowthAt(0);
    EXPECT_EQ(dialogs.Number("kind"), TMessage::kButtonPress);
    EXPECT_EQ(dialogs.Global("got"), "");
    EXPECT_NE(dialogs.log.Text().find("Lua error: not enough memory"), std::string::npos);
}

// Inside another call into the script the push is that call's, and may be refused: the message
// is dropped with a log line, and the script waits on for the next one.
TEST(WindowScript, AMessageRefusedInsideAnotherCallIsDroppedAndTheNextArrives) {
    Dialogs dialogs;
    dialogs.Start("got = 'none'; local m = WaitForMessage(); got = m.name");
    dialogs.Step(1, 10);
    ASSERT_EQ(dialogs.script->GetScriptState(), TWindowScript::kWaiting);
    RefuseScriptGrowthAt(2);  // the first is the outer call's own function
    lua_cpcall(
        dialogs.script->GetMainState(),
        [](lua_State* state) {
            static_cast<Dialogs*>(lua_touserdata(state, 1))
                ->Deliver(TMessage::kButtonPress, "lost");
            return 0;
        },
        &dialogs);
    RefuseScriptGrowthAt(0);
    EXPECT_EQ(dialogs.script->GetScriptState(), TWindowScript::kWaiting);
    EXPECT_NE(dialogs.log.Text().find("no memory for the message"), std::string::npos);
    dialogs.Deliver(TMessage::kButtonPress, "ok");
    EXPECT_EQ(dialogs.Global("got"), "ok");
}

TEST(WindowScript, ATimedWaitReturnsNothingWhenTheTimeIsUp) {
    Dialogs dialogs;
    dialogs.Start("local m = WaitForMessage(100); timedOut = tostring(m == nil)");
    dialogs.Step(1, 50);
    EXPECT_EQ(dialogs.Global("timedOut"), "");
    dialogs.Step(1, 60);
    EXPECT_EQ(dialogs.Global("timedOut"), "true");
}

TEST(WindowScript, AFunctionAloneArrivesWithACommandOnlyMessage) {
    Dialogs dialogs;
    dialogs.Start("local m, f = HandleGetMessage(); kind = m.type; fromFunction = f()");
    const std::unique_ptr<TLuaFunction> function = dialogs.Function("return 'ran'");
    dialogs.manager.OnScriptMessage(nullptr, function.get());
    EXPECT_EQ(dialogs.Number("kind"), TMessage::kCommandOnly);
    EXPECT_EQ(dialogs.Global("fromFunction"), "ran");
}

// Native code reads what its call did as soon as the call returns (a file's tables): the call
// runs before it returns wherever the coroutine waits. Waiting for a message, the script runs
// it; waiting elsewhere (a yield of its own), it runs beside the coroutine, and nothing is left
// in the queue, which the loop would read only at its next message.
TEST(WindowScript, CallsFromNativeCodeRunBeforeTheyReturnWhereverTheScriptWaits) {
    Dialogs dialogs;
    dialogs.Start("while true do WaitForMessage() end");
    dialogs.script->DoLuaString("atOnce = 'yes'");
    EXPECT_EQ(dialogs.Global("atOnce"), "yes");

    Dialogs busy;
    busy.Start("Yield(); seen = #gCommandQueue; WaitForMessage()");
    busy.script->DoLuaString("beside = 'yes'");
    EXPECT_EQ(busy.Global("beside"), "yes");
    busy.Step();
    EXPECT_EQ(busy.Number("seen"), 0);
    EXPECT_TRUE(busy.script->IsWaitingForMessage());
}

// The text is handed to the wait as a command, which lets the coroutine end; the function the
// text returns then starts as the next coroutine, with the old one's thread collected meanwhile.
TEST(WindowScript, AContinuationFromATextThatEndedTheWaitingCoroutineStarts) {
    Dialogs dialogs;
    dialogs.Start("while HandleGetMessage() do end");
    dialogs.script->DoLuaString("collectgarbage() return function() started = 'yes' end");
    EXPECT_EQ(dialogs.Global("started"), "yes");
}

TEST(WindowScript, MessagesQueuedWhileBusyComeNewestFirst) {
    Dialogs dialogs;
    dialogs.Start("Yield(); first = WaitForMessage().name; second = WaitForMessage().name");
    dialogs.Deliver(TMessage::kGeneric, "a");
    dialogs.Deliver(TMessage::kGeneric, "b");
    dialogs.Step();
    EXPECT_EQ(dialogs.Global("first"), "b");
    EXPECT_EQ(dialogs.Global("second"), "a");
}

TEST(WindowScript, PauseKeepsMessagesAndEndsOnAKeyWhenInterruptible) {
    Dialogs dialogs;
    dialogs.Start(
        "Pause(100); last = WaitForMessage().name; "
        "Pause(100000, true); interrupted = 'yes'");
    dialogs.Deliver(TMessage::kGeneric, "one");
    dialogs.Deliver(TMessage::kPressAnyKey, "two");
    dialogs.Step(3, 40);
    EXPECT_EQ(dialogs.Global("last"), "two");
    EXPECT_EQ(dialogs.Global("interrupted"), "");
    dialogs.Deliver(TMessage::kPressAnyKey, "key:Escape");
    EXPECT_EQ(dialogs.Global("interrupted"), "yes");
}

TEST(WindowScript, ACloseThatCameWhileAnotherWasAwaitedIsRemembered) {
    Dialogs dialogs;
    dialogs.Start(
        "WaitForCloseMessage('two'); gotTwo = 'yes'; "
        "WaitForCloseMessage('one'); gotOne = 'yes'");
    dialogs.Deliver(TMessage::kModalClosed, "one");
    EXPECT_EQ(dialogs.Global("gotTwo"), "");
    dialogs.Deliver(TMessage::kModalClosed, "two");
    EXPECT_EQ(dialogs.Global("gotTwo"), "yes");
    EXPECT_EQ(dialogs.Global("gotOne"), "yes");
}

TEST(WindowScript, DoModalReturnsTheValueLeftWhenTheDialogCloses) {
    Dialogs dialogs;
    dialogs.assets.Write("dialogs/options.lua",
                         "Window{ name = 'panel', w = 400, h = 300,\n"
                         "  Window{ name = 'ok', x = kCenter, y = 10, w = 80, h = 20 } }()\n");
    dialogs.Start("result = DoModal('dialogs/options.lua')");
    TModalWindow* modal = dialogs.manager.GetTopModal();
    ASSERT_NE(modal, dialogs.screen);
    EXPECT_EQ(modal->GetName(), "dialogs/options.lua");
    TWindow* ok = modal->FindChild("ok", -1);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetRect().left, 160);

    dialogs.script->DoLuaString("ModalReturn(42); PostMessage(CreateCloseMessage())");
    dialogs.Step(3);
    EXPECT_EQ(dialogs.manager.GetTopModal(), dialogs.screen);
    EXPECT_EQ(dialogs.Number("result"), 42);
    EXPECT_EQ(dialogs.Global("gReturnValue"), "");
}

TEST(WindowScript, NestedDescriptionsLeaveTheParentStackAsTheyFoundIt) {
    Dialogs dialogs;
    const int depth = dialogs.script->GetParentDepth();
    dialogs.script->DoLuaString(
        "Window{ name = 'a', w = 200, h = 100, Window{ name = 'b', Window{ name = 'c' } },"
        "  Group{ Window{ name = 'd', w = 30, h = 40 } } }()");
    EXPECT_EQ(dialogs.script->GetParentDepth(), depth);
    TWindow* a = dialogs.screen->FindChild("a", -1);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->FindChild("c", -1), nullptr);
    ASSERT_NE(a->FindChild("d", 1), nullptr);  // a group adds no window of its own
    EXPECT_EQ(dialogs.Number("gDialogWidth"), 30);
    EXPECT_EQ(dialogs.Number("gDialogHeight"), 40);
}

TEST(WindowScript, TypeConstructorsComeFromRegistration) {
    Dialogs dialogs;
    dialogs.manager.RegisterWindowType("Panel", TWindow::ClassId());
    dialogs.manager.RegisterWindowType("Panel", TModalWindow::ClassId());
    EXPECT_EQ(dialogs.script->FindWindowType("Panel"), TModalWindow::ClassId());
    dialogs.script->DoLuaString("t = {}; Panel(t); kind = type(Panel); named = t.typename");
    EXPECT_EQ(dialogs.Global("kind"), "function");
    EXPECT_EQ(dialogs.Global("named"), "Panel");
}

TEST(WindowScript, LabelAndHotKeyTexts) {
    Dialogs dialogs;
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"TagHotKey('o', 'Options', '')", "<u>O</u>ptions"},
        {"TagHotKey('key:T', 'Quit now', '')", "Qui<u>t</u> now"},
        {"TagHotKey('z', 'Options', '')", "Options"},
        {"TagHotKey('', 'Options', '')", "Options"},
        {"table.concat({StripKeyFromLabel('&Play')}, '|')", "Play|@P"},
        {"table.concat({StripKeyFromLabel('Pl&ay')}, '|')", "Play|@a"},
        {"table.concat({StripKeyFromLabel('Play')}, '|')", "Play|"},
        {"table.concat({StripKeyFromLabel()}, '|')", "|"},
        {"GetString('#Plain text')", "Plain text"},
        {"GetLabel('nothing')", "nothing_is_not_found"},
    };
    for (const Case& c : cases) {
        dialogs.script->DoLuaString((std::string("answer = ") + c.expression).c_str());
        EXPECT_EQ(dialogs.Global("answer"), c.expected) << c.expression;
    }
}

TEST(WindowScript, LibraryHelpers) {
    Dialogs dialogs;
    dialogs.script->DoLuaString(
        "local c = Color(255, 0, 0); colour = table.concat(c, ',');"
        "fcolour = table.concat(FColor(1, 0, 0), ',');"
        "gDialogWidth = 400; spread = table.concat(DistributeX(3), ',');"
        "SetDefaultStyle({ parent = { font = 'big' } }); tag = GetTag({}, 'font');"
        "own = tostring(GetTag({ parent = { font = 'x' } }, 'size'));"
        "unloaded = {}; Unload = function(l, t) table.insert(unloaded, l .. ':' .. tostring(t)) "
        "end;"
        "DelayedUnload('a.lua', 'one'); DelayedUnload('b.lua'); Flush(); Flush();"
        "unloads = table.concat(unloaded, ' ')");
    EXPECT_EQ(dialogs.Global("colour"), "1,0,0,1");
    EXPECT_EQ(dialogs.Global("fcolour"), "1,0,0,1");
    EXPECT_EQ(dialogs.Global("spread"), "100,200,300");
    EXPECT_EQ(dialogs.Global("tag"), "big");
    EXPECT_EQ(dialogs.Global("own"), "nil");
    EXPECT_EQ(dialogs.Global("unloads"), "a.lua:one b.lua:nil");
}

TEST(WindowScript, MistakesAreLoggedWithFileAndLineAndTheDialogStillWorks) {
    Dialogs dialogs;
    const int depth = dialogs.script->GetParentDepth();
    dialogs.assets.Write(
        "dialogs/bad.lua",
        "Window{ name = 'box', w = 100, h = 50,\n"
        "  function() DoWindow({ typename = 'Slidr', Window{ name = 'inner' } }) end,\n"
        "  Window{ name = 'third', x = {} } }()\n"
        "Window('no table')\n"
        "SetDefaultStyle({}); gCurrentDefaultStyle.parent = gCurrentDefaultStyle\n"
        "Window{ name = 'loop' }()\n");
    dialogs.script->DoLuaString("ok = tostring(ReadFile('dialogs/bad.lua') == nil)");
    EXPECT_EQ(dialogs.Global("ok"), "true");
    EXPECT_EQ(dialogs.script->GetParentDepth(), depth);
    const std::string log = dialogs.log.Text();
    EXPECT_NE(log.find("no window type 'Slidr' (dialogs/bad.lua:2)"), std::string::npos) << log;
    EXPECT_NE(log.find("'x' of window Window 'third' (dialogs/bad.lua:3)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Window needs a table, not a string (dialogs/bad.lua:4)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("comes back on itself"), std::string::npos) << log;
    TWindow* box = dialogs.screen->FindChild("box", -1);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->FindChild("inner", -1), nullptr);
    EXPECT_NE(dialogs.screen->FindChild("loop", -1), nullptr);
}

TEST(WindowScript, AnUnknownTypeGetsAStandInSoThePopLeavesTheRealParent) {
    Dialogs dialogs;
    const int depth = dialogs.script->GetParentDepth();
    dialogs.script->DoLuaString(
        "DoWindow({ typename = 'Nope', name = 'ghost', Window{ name = 'child' } })");
    EXPECT_EQ(dialogs.script->GetParentDepth(), depth);
    EXPECT_EQ(dialogs.script->GetParentWindow(), dialogs.screen);
    TWindow* child = dialogs.screen->FindChild("child", -1);
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child->GetParent(), dialogs.screen);
    EXPECT_NE(dialogs.log.Text().find("no window type 'Nope' ([string"), std::string::npos)
        << dialogs.log.Text();
}

// Only the library's WaitForMessage is the message loop a command handed over runs in at once:
// FlushMessages waits too, but drops what each wait lets through.
TEST(WindowScript, OnlyWaitForMessageCountsAsWaitingForAMessage) {
    const struct {
        const char* loop;
        bool waiting;
    } cases[] = {
        {"while true do WaitForMessage() end", true},
        {"while true do Pause(1000) end", true},
        {"while true do FlushMessages() end", false},
        {"while true do HandleGetMessage() end", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop);
        Dialogs dialogs;
        dialogs.Start(c.loop);
        dialogs.Step(2, 10);
        ASSERT_EQ(dialogs.script->GetScriptState(), TWindowScript::kWaiting);
        EXPECT_EQ(dialogs.script->IsWaitingForMessage(), c.waiting);
    }
}

// GenericCreate reads a description with windows in hand: a wait inside the read is refused, so
// the windows made are whole, and tearing everything down while the script waits later on
// touches nothing freed.
TEST(WindowScript, ADescriptionCannotWaitWhileItIsRead) {
    auto dialogs = std::make_unique<Dialogs>();
    dialogs->Start(
        "GenericCreate(setmetatable({ name = 'g' }, { __index = function() WaitForMessage() end "
        "}))\n"
        "made = 1; WaitForMessage()");
    EXPECT_EQ(dialogs->Number("made"), 1);
    EXPECT_TRUE(dialogs->script->IsWaitingForMessage());
    EXPECT_NE(
        dialogs->log.Text().find("cannot wait inside a table read or callback of native code"),
        std::string::npos)
        << dialogs->log.Text();
    EXPECT_NE(dialogs->screen->FindChild("g", -1), nullptr);
    dialogs.reset();
}

TEST(WindowScript, AFailingCommandIsLoggedAndTheLoopGoesOn) {
    Dialogs dialogs;
    dialogs.Start("while true do local m = WaitForMessage(); last = m and m.name end");
    dialogs.script->DoLuaString("error('button broke')");
    dialogs.Deliver(TMessage::kGeneric, "still here");
    EXPECT_EQ(dialogs.Global("last"), "still here");
    EXPECT_NE(dialogs.log.Text().find("button broke"), std::string::npos);
}

// The message loop's commands may wait, their error handler never: a script's "_ALERT" that
// waits is refused where a failing command hands it the error, the error is logged, and the loop
// takes the next message itself.
TEST(WindowScript, ACommandsErrorHandlerCannotWaitAndTheLoopGoesOn) {
    const struct {
        const char* queued;  // run in the coroutine before its loop
        const char* sent;    // run from outside while the loop waits
        const char* logged;
    } cases[] = {
        {"table.insert(gCommandQueue, function() error('queued broke') end)", "", "queued broke"},
        {"", "error('sent broke')", "sent broke"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        Dialogs dialogs;
        dialogs.Start(std::string("_ALERT = function() WaitForMessage() end\n") + c.queued +
                      "\nwhile true do local m = WaitForMessage(); last = m and m.name end");
        if (*c.sent != '\0') {
            dialogs.script->DoLuaString(c.sent);
        }
        dialogs.Deliver(TMessage::kGeneric, "still here");
        EXPECT_EQ(dialogs.Global("last"), "still here");
        EXPECT_TRUE(dialogs.script->IsWaitingForMessage());
        EXPECT_NE(dialogs.log.Text().find(c.logged), std::string::npos) << dialogs.log.Text();
        EXPECT_NE(
            dialogs.log.Text().find("cannot wait inside a table read or callback of native code"),
            std::string::npos)
            << dialogs.log.Text();
    }
}

// Native code's call into the waiting script (a file it reads, a callback) runs for that code,
// which goes on once the call returns: a wait inside, a bare yield among them, is refused,
// whether the call runs inside the coroutine or beside it, and the loop waits on.
TEST(WindowScript, ACallFromNativeCodeCannotWaitAndTheLoopGoesOn) {
    const struct {
        const char* before;  // run in the coroutine before its loop
        const char* wait;
        const char* refusal;
    } cases[] = {
        {"", "Yield()", "cannot wait inside a table read or callback of native code"},
        {"", "WaitForMessage(10)", "cannot wait inside a table read or callback of native code"},
        // The call runs beside the coroutine, which waits in a yield of its own.
        {"Yield()", "Yield()", "attempt to yield from outside a coroutine"},
        {"Yield()", "Pause(10)", "HandleGetMessage waits only inside the script's coroutine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " then " + c.wait);
        Dialogs dialogs;
        dialogs.Start(std::string(c.before) +
                      "\nwhile true do local m = WaitForMessage(); last = m and m.name end");
        dialogs.script->DoLuaString((std::string(c.wait) + "; after = 'yes'").c_str());
        EXPECT_EQ(dialogs.Global("after"), "");
        EXPECT_NE(dialogs.log.Text().find(c.refusal), std::string::npos) << dialogs.log.Text();
        dialogs.Step(3, 20);
        EXPECT_TRUE(dialogs.script->IsWaitingForMessage());
        dialogs.Deliver(TMessage::kGeneric, "still here");
        EXPECT_EQ(dialogs.Global("last"), "still here");
    }
}

// Native code acts on how its call ended (a callback that raised closes the windows it opened):
// the call runs once before it returns wherever the script waits, and its failure is the
// call's, also where the script's loop ran it and logged the error.
TEST(WindowScript, ACallFromNativeCodeRunsOnceAndItsFailureIsTheCallersWhereverTheScriptWaits) {
    const char* const waits[] = {
        "while true do WaitForMessage() end",         // the loop runs it
        "Yield(); WaitForMessage()",                  // it runs beside a yield of the script's own
        "while true do FlushMessages() Yield() end",  // a flush would drop it
    };
    for (const char* waiting : waits) {
        SCOPED_TRACE(waiting);
        Dialogs dialogs;
        dialogs.Start(waiting);
        EXPECT_EQ(dialogs.Function("runs = (runs or 0) + 1")->Call(0), 0);
        EXPECT_EQ(dialogs.Number("runs"), 1);
        EXPECT_NE(dialogs.Function("runs = runs + 1; error('broke')")->Call(0), 0);
        EXPECT_EQ(dialogs.Number("runs"), 2);
        EXPECT_NE(dialogs.log.Text().find("broke"), std::string::npos) << dialogs.log.Text();
        // What native code reads as it goes on.
        TString failure;
        dialogs.assets.Write("broken.lua", "error('file broke')");
        EXPECT_FALSE(dialogs.script->DoFile("broken.lua", &failure));
        EXPECT_NE(std::string(failure.CStr()).find("file broke"), std::string::npos)
            << failure.CStr();
    }
}

// The levels of the waiting coroutine's stack, tail calls counted, as a check of where the
// script waits walks them.
int WaitingLevels(TWindowScript& script) {
    lua_State* waiting = script.GetState();
    lua_Debug record;
    int levels = 0;
    while (lua_getstack(waiting, levels, &record) != 0) {
        ++levels;
    }
    return levels;
}

// Every call and command the loop runs leaves its wait as deep as it was: a level added by
// each would make every later check of the wait slower, the longer a game is played.
TEST(WindowScript, WhatTheLoopRunsLeavesItsWaitAsDeepAsItWas) {
    Dialogs dialogs;
    dialogs.Start("while true do WaitForMessage() end");
    const int levels = WaitingLevels(*dialogs.script);
    const std::unique_ptr<TLuaFunction> call = dialogs.Function("calls = (calls or 0) + 1");
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(call->Call(0), 0);
        dialogs.manager.OnScriptMessage(nullptr, call.get());
    }
    EXPECT_EQ(dialogs.Number("calls"), 100);
    EXPECT_TRUE(dialogs.script->IsWaitingForMessage());
    EXPECT_EQ(WaitingLevels(*dialogs.script), levels);
}

// A command of the loop's own may yield: the frame goes on, and the next one resumes it, though
// the loop's wait had unscheduled the script and no message comes.
TEST(WindowScript, ACommandsYieldGoesOnAtTheNextFrame) {
    Dialogs dialogs;
    dialogs.Start("while true do local m = WaitForMessage(); last = m and m.name end");
    const std::unique_ptr<TLuaFunction> command =
        dialogs.Function("for i = 1, 3 do Yield() end yielded = 'three'");
    dialogs.manager.OnScriptMessage(nullptr, command.get());
    EXPECT_EQ(dialogs.Global("yielded"), "");
    dialogs.Step(3, 20);
    EXPECT_EQ(dialogs.Global("yielded"), "three");
    EXPECT_TRUE(dialogs.script->IsWaitingForMessage());
    dialogs.Deliver(TMessage::kGeneric, "still here");
    EXPECT_EQ(dialogs.Global("last"), "still here");
}

TEST(WindowScript, AnErrorEscapingTheCoroutineEndsTheScript) {
    Dialogs dialogs;
    dialogs.Start("WaitForMessage(); error('dialog broke')");
    dialogs.Deliver(TMessage::kGeneric, "go");
    EXPECT_EQ(dialogs.script->GetScriptState(), TWindowScript::kFinished);
    EXPECT_NE(dialogs.log.Text().find("dialog broke"), std::string::npos);
    // Later messages are only queued.
    dialogs.Deliver(TMessage::kGeneric, "late");
    dialogs.script->DoLuaString("queued = #gMessageQueue");
    EXPECT_EQ(dialogs.Number("queued"), 1);
}

TEST(WindowScript, DeferredCommandsRunOutsideTheCoroutine) {
    Dialogs dialogs;
    dialogs.Start(
        "started = tostring(StartMovie('intro.swf', false, false)); "
        "playing = tostring(IsMoviePlaying())");
    EXPECT_EQ(dialogs.Global("started"), "false");  // no movie player on this system
    EXPECT_EQ(dialogs.Global("playing"), "false");
}

}  // namespace
}  // namespace KS50
