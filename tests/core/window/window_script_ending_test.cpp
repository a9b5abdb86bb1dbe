// The window script's coroutine at its edges: deleted while a dialog loop catches every
// error, waiting under a script that guards its globals, and waits asked for outside it.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>

#include "core/script/lua_bind.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/window_script.h"
#include "tests/core/window/script_world.h"
#include "tests/core/window/window_probe.h"

namespace KS50 {
namespace {

// A screen, its window manager and window script, with `note` recording texts outside the
// state (which a deleted script closes).
class Edges : public test::TScriptWorld, public TLuaBindable {
public:
    Edges() {
        PushMemberClosure(script->GetMainState(), this, &Edges::Note);
        lua_setfield(script->GetMainState(), LUA_GLOBALSINDEX, "note");
        assets.Write("dialogs/menu.lua",
                     "note('open'); Window{ name = 'menu', w = 40, h = 30 }()\n");
    }

    void Note(TString text) { notes += text.CStr(); }
    void Step(int times = 1) {
        for (int i = 0; i < times; ++i) {
            manager.Update();
        }
    }
    // Deletes the script as the task list does at the end of the game.
    void DeleteScript() {
        std::unique_ptr<TTask> owned = platform.tasks.Remove(script);
        manager.SetScript(nullptr);
        owned.reset();
        script = nullptr;
    }

    std::string notes;
};

// The loops are bounded, so a fault shows as a reopened dialog or as the code after the loop
// rather than as a deletion that never returns.
TEST(WindowScriptEdges, DeletionEndsALoopThatCatchesEveryError) {
    const char* const loops[] = {
        "local rounds = 0\n"
        "repeat rounds = rounds + 1; local ok, r = pcall(DoModal, 'dialogs/menu.lua')\n"
        "until r == 'quit' or rounds == 20",
        "for i = 1, 20 do note('wait'); pcall(WaitForMessage) end",
        "while true do local ok, r = pcall(DoModal, 'dialogs/menu.lua'); if r == 'quit' then break "
        "end end",
    };
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        Edges edges;
        edges.Start(std::string(loop) + "\nnote('after')");
        edges.Step(2);
        const std::string before = edges.notes;
        EXPECT_TRUE(before == "open" || before == "wait") << before;
        edges.DeleteScript();
        EXPECT_EQ(edges.notes, before);
        EXPECT_EQ(edges.log.Text(), "");
    }
}

TEST(WindowScriptEdges, DialogsAndMessagesWorkUnderAGuardOnGlobals) {
    Edges edges;
    TWindowScript* script = edges.script;
    script->DoLuaString(
        "setmetatable(_G, { __index = function(_, name)"
        " error('undeclared global ' .. tostring(name), 2) end })");
    edges.assets.Write("dialogs/ask.lua", "Window{ name = 'ask', w = 40, h = 30 }()\n");
    edges.Start(
        "note('[' .. tostring(DoModal('dialogs/ask.lua')) .. ']')\n"
        "note('[' .. tostring(DoModal('dialogs/ask.lua')) .. ']')\n"
        "while true do local m = WaitForMessage(); note(m.name) end");
    edges.Step(2);
    ASSERT_EQ(edges.manager.GetTopModal()->GetName(), "dialogs/ask.lua");
    script->DoLuaString("ModalReturn(42); PostMessage(CreateCloseMessage())");
    edges.Step(3);
    EXPECT_EQ(edges.notes, "[42]");
    script->DoLuaString("PostMessage(CreateCloseMessage())");  // returns nothing
    edges.Step(3);
    EXPECT_EQ(edges.notes, "[42][nil]");

    edges.Deliver(TMessage::kGeneric, "one");
    EXPECT_EQ(edges.notes, "[42][nil]one");
    // Native reads of globals the script never declared give their defaults.
    EXPECT_EQ(script->GetGlobalString("undeclared"), "");
    EXPECT_EQ(script->GetGlobalNumber("undeclared"), 0);
    script->DoLuaString("syntax error here");  // offered to an undeclared LuaErrorMessage
    edges.Deliver(TMessage::kGeneric, "two");
    EXPECT_EQ(edges.notes, "[42][nil]onetwo");
    EXPECT_EQ(edges.log.Text().find("undeclared global"), std::string::npos) << edges.log.Text();

    // Guarded writes too, and a bound function dropped: the script still tears down.
    script->DoLuaString(
        "rawset(_G, 'PopWindow', nil)\n"
        "getmetatable(_G).__newindex = function(_, name) error('undeclared ' .. name, 2) end");
    edges.DeleteScript();
}

TEST(WindowScriptEdges, WaitsOutsideTheCoroutineAreErrorsThatChangeNothing) {
    Edges edges;
    TWindowScript* script = edges.script;
    const char* const waits[] = {
        "HandleGetMessage(1000)",
        "WaitForMessage()",
        "Pause(100)",
        "Yield()",
        "StartMovie('intro.swf', false, false)",
        "DoModal('dialogs/menu.lua')",
    };
    for (const char* wait : waits) {
        SCOPED_TRACE(wait);
        script->DoLuaString(
            (std::string("ok, message = pcall(function() ") + wait + " end)").c_str());
        EXPECT_EQ(script->GetGlobalString("ok"), "");
        EXPECT_FALSE(script->IsScheduled());
        EXPECT_EQ(script->GetScriptState(), TWindowScript::kCreated);
        script->DoLuaString("deferred = type(rawget(_G, 'gDeferredCommand'))");
        EXPECT_EQ(script->GetGlobalString("deferred"), "nil");
        edges.Step(2);
        EXPECT_EQ(lua_status(script->GetMainState()), 0);
    }
    // The script still runs its coroutine and movies.
    edges.Start(
        "started = tostring(StartMovie('intro.swf', false, false)); WaitForMessage(); done = 1");
    EXPECT_EQ(script->GetGlobalString("started"), "false");
    edges.Deliver(TMessage::kGeneric, "go");
    EXPECT_EQ(script->GetGlobalNumber("done"), 1);
}

// Closing the game wakes a waiting script; one that never started, or has ended, has nothing
// to wake and must not be called.
TEST(WindowScriptEdges, TheCloseEventWakesOnlyAWaitingScript) {
    struct Case {
        const char* body;  // null: the script never starts
        const char* notes;
    };
    const Case cases[] = {
        {nullptr, ""},
        {"note('ran')", "ran"},
        {"WaitForMessage(); note('woken')", "woken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body != nullptr ? c.body : "never started");
        Edges edges;
        if (c.body != nullptr) {
            edges.Start(c.body);
            edges.Step(2);
        }
        edges.manager.HandleEvent(test::Input(kEventClose, 0, 0));
        EXPECT_EQ(edges.notes, c.notes);
        EXPECT_EQ(edges.log.Text(), "");
    }
}

}  // namespace
}  // namespace KS50
