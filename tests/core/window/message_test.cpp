#include "core/window/message.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <memory>

#include "core/window/window_script.h"
#include "tests/core/script/foreign_userdata.h"

namespace KS50 {
namespace {

// Counts its own deletion, so a test sees when Lua lets a message go.
class CountedMessage : public TMessage {
public:
    CountedMessage(int kind, const char* name, int* deleted)
        : TMessage(kind, name, nullptr), deleted_(deleted) {}
    ~CountedMessage() override { ++*deleted_; }

private:
    int* deleted_;
};

struct MessageFixture : ::testing::Test {
    lua_State* State() { return script.GetState(); }
    // The metatable of the message "m" as the global "mt".
    void ExposeMetatable() {
        lua_getfield(State(), LUA_GLOBALSINDEX, "m");
        lua_getmetatable(State(), -1);
        lua_setfield(State(), LUA_GLOBALSINDEX, "mt");
        lua_pop(State(), 1);
    }
    // Runs Lua text that must succeed.
    void Run(const char* text) {
        ASSERT_EQ(luaL_dostring(State(), text), 0) << lua_tostring(State(), -1);
    }
    double Number(const char* global) { return script.GetGlobalNumber(global); }

    TWindowScript script;
};

TEST_F(MessageFixture, AMessageInLuaAnswersTypeAndNameOnly) {
    PushMessage(State(), std::make_unique<TMessage>(TMessage::kButtonPress, "ok", nullptr));
    lua_setfield(State(), LUA_GLOBALSINDEX, "m");
    Run("kind = m.type; name = m.name; target = m.target == nil and 1 or 0; t = type(m)");
    EXPECT_EQ(Number("kind"), 3);
    EXPECT_EQ(script.GetGlobalString("name"), "ok");
    EXPECT_EQ(Number("target"), 1);
    EXPECT_EQ(script.GetGlobalString("t"), "userdata");
}

TEST_F(MessageFixture, TheCollectorDeletesTheMessageOnce) {
    int deleted = 0;
    PushMessage(State(), std::make_unique<CountedMessage>(1, "w", &deleted));
    lua_setfield(State(), LUA_GLOBALSINDEX, "m");
    // A script that calls "__gc" itself (its metatable is closed to scripts, but the debug
    // library reaches it) must not delete the message twice.
    ExposeMetatable();
    Run("mt.__gc(m); mt.__gc(m)");
    EXPECT_EQ(deleted, 1);
    Run("gone = m.type == nil and 1 or 0; m = nil");
    EXPECT_EQ(Number("gone"), 1);
    lua_gc(State(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(deleted, 1);

    PushMessage(State(), std::make_unique<CountedMessage>(2, "x", &deleted));
    lua_pop(State(), 1);
    lua_gc(State(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(deleted, 2);
}

TEST_F(MessageFixture, AWrapperCarriesTheSameUserdataBack) {
    PushMessage(State(), std::make_unique<TMessage>(TMessage::kCloseWindow, "dialog", nullptr));
    lua_setfield(State(), LUA_GLOBALSINDEX, "m");
    lua_getfield(State(), LUA_GLOBALSINDEX, "m");
    auto wrapper = std::make_unique<TLuaMessageWrapper>(State());
    Run("m = nil");
    lua_gc(State(), LUA_GCCOLLECT, 0);  // the wrapper alone keeps it now
    EXPECT_EQ(wrapper->GetKind(), TMessage::kCloseWindow);
    EXPECT_EQ(wrapper->GetName(), "dialog");
    wrapper->Push();
    lua_setfield(State(), LUA_GLOBALSINDEX, "back");
    Run("same = back.name");
    EXPECT_EQ(script.GetGlobalString("same"), "dialog");
    // The same object, not a copy.
    wrapper->Push();
    lua_getfield(State(), LUA_GLOBALSINDEX, "back");
    EXPECT_TRUE(lua_rawequal(State(), -1, -2));
    lua_pop(State(), 2);
}

TEST_F(MessageFixture, ForeignValuesHoldNoMessage) {
    lua_State* state = State();
    test::SetForeignUserdata(state, "foreign");
    Run("getmetatable(foreign).__index = function() return 1 end");
    lua_getfield(state, LUA_GLOBALSINDEX, "foreign");
    EXPECT_EQ(ToMessage(state, -1), nullptr);
    lua_pushnil(state);
    EXPECT_EQ(ToMessage(state, -1), nullptr);
    lua_pushlightuserdata(state, &state);
    EXPECT_EQ(ToMessage(state, -1), nullptr);
    lua_pushnumber(state, 4);
    EXPECT_EQ(ToMessage(state, -1), nullptr);
    lua_settop(state, 0);

    // A wrapper made from a foreign value keeps the empty message.
    lua_getfield(state, LUA_GLOBALSINDEX, "foreign");
    TLuaMessageWrapper wrapper(state);
    EXPECT_EQ(wrapper.GetKind(), TMessage::kGeneric);
    EXPECT_EQ(wrapper.GetName(), "");
    EXPECT_EQ(wrapper.GetTarget(), nullptr);

    // The message functions, handed some other userdata, touch nothing.
    PushMessage(state, std::unique_ptr<TMessage>(TMessage::Create()));
    lua_setfield(state, LUA_GLOBALSINDEX, "m");
    ExposeMetatable();
    Run("mt.__gc(foreign); n = select('#', mt.__index(foreign, 'type'))");
    EXPECT_EQ(Number("n"), 0);
    EXPECT_EQ(lua_gettop(state), 0);
}

// Lua collects a message even when a script (through the debug library) replaced or removed
// the registry's entry for the messages' metatable.
TEST_F(MessageFixture, AMessageIsDeletedAfterTheRegistrysEntryIsGone) {
    int deleted = 0;
    PushMessage(State(), std::make_unique<CountedMessage>(1, "w", &deleted));
    lua_pop(State(), 1);
    lua_pushnil(State());
    lua_setfield(State(), LUA_REGISTRYINDEX, "lhMessageMetatable");
    lua_gc(State(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(deleted, 1);
    // The next message makes the metatable again, and goes the same way.
    PushMessage(State(), std::make_unique<CountedMessage>(2, "x", &deleted));
    lua_pop(State(), 1);
    lua_gc(State(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(deleted, 2);
}

// A Lua state whose allocator fails once, at a chosen allocation.
struct failing_allocator {
    static void* Alloc(void* self, void* block, size_t old_size, size_t new_size) {
        auto* allocator = static_cast<failing_allocator*>(self);
        if (new_size == 0) {
            std::free(block);
            return nullptr;
        }
        if (new_size > old_size && allocator->countdown >= 0 && allocator->countdown-- == 0) {
            return nullptr;
        }
        return std::realloc(block, new_size);
    }
    // Allocations left before the one that fails; -1 for none.
    int countdown = -1;
};

struct push_counts {
    int made = 0;
    int deleted = 0;
};

int PushCounted(lua_State* state) {
    auto* counts = static_cast<push_counts*>(lua_touserdata(state, 1));
    auto message = std::make_unique<CountedMessage>(1, "m", &counts->deleted);
    ++counts->made;
    PushMessage(state, std::move(message));
    lua_setfield(state, LUA_GLOBALSINDEX, "m");
    return 0;
}

// Whichever allocation of a push fails, the message is deleted once: by the push itself or
// by Lua when the state closes.
TEST(MessageMemory, AFailedAllocationDuringAPushLosesNoMessage) {
    bool pushed = false;
    for (int fail_at = 0; fail_at < 40; ++fail_at) {
        failing_allocator allocator;
        lua_State* state = lua_newstate(&failing_allocator::Alloc, &allocator);
        ASSERT_NE(state, nullptr);
        push_counts counts;
        allocator.countdown = fail_at;
        pushed = lua_cpcall(state, &PushCounted, &counts) == 0 || pushed;
        allocator.countdown = -1;
        lua_close(state);
        EXPECT_EQ(counts.deleted, counts.made) << "failing allocation " << fail_at;
    }
    EXPECT_TRUE(pushed);  // the later allocations came after a whole push
}

// Lua 5.1 takes a userdata off its finalizer list before it calls "__gc": a collection that
// runs where the call cannot start (here at the C stack's limit) drops that finalizer. Each
// depth below makes a message garbage, then collects that far down; at the limit the message's
// finalizer is lost, and the state's closing must still delete it.
TEST(MessageMemory, AFinalizerLuaDropsLosesNoMessage) {
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    push_counts counts;
    lua_pushlightuserdata(state, &counts);
    lua_setfield(state, LUA_GLOBALSINDEX, "counts");
    lua_pushcfunction(state, [](lua_State* s) {
        lua_settop(s, 0);
        lua_getfield(s, LUA_GLOBALSINDEX, "counts");
        return PushCounted(s);
    });
    lua_setfield(state, LUA_GLOBALSINDEX, "make");
    const char* text =
        "local function deep(n) if n == 0 then collectgarbage() else pcall(deep, n - 1) end end\n"
        "for depth = 150, 250 do make() m = nil deep(depth) end";
    ASSERT_EQ(luaL_dostring(state, text), 0) << lua_tostring(state, -1);
    lua_gc(state, LUA_GCCOLLECT, 0);
    EXPECT_LT(counts.deleted, counts.made);  // the dropped finalizer: one message still held
    lua_close(state);
    EXPECT_EQ(counts.deleted, counts.made);
}

TEST(Message, ClassTests) {
    TMessage plain(TMessage::kGeneric, "", nullptr);
    TWindowScript script;
    PushMessage(script.GetState(), std::make_unique<TMessage>(TMessage::kQuitNow, "", nullptr));
    TLuaMessageWrapper wrapper(script.GetState());
    EXPECT_EQ(wrapper.GetKind(), TMessage::kQuitNow);

    const TMessage& asMessage = wrapper;
    EXPECT_STREQ(plain.GetClassName(), "TMessage");
    EXPECT_STREQ(asMessage.GetClassName(), "TLuaMessageWrapper");
    EXPECT_TRUE(plain.IsKindOf(TMessage::ClassId()));
    EXPECT_FALSE(plain.IsKindOf(TLuaMessageWrapper::ClassId()));
    EXPECT_TRUE(asMessage.IsKindOf(TMessage::ClassId()));
    EXPECT_TRUE(asMessage.IsKindOf(TLuaMessageWrapper::ClassId()));
    EXPECT_TRUE(asMessage.IsA(TMessage::ClassId()));
    EXPECT_FALSE(asMessage.IsA(TLuaMessageWrapper::ClassId()));
    EXPECT_NE(TMessage::ClassId(), TLuaMessageWrapper::ClassId());

    std::unique_ptr<TMessage> made(TMessage::Create());
    EXPECT_EQ(made->GetKind(), TMessage::kGeneric);
    EXPECT_EQ(made->GetName(), "");
    EXPECT_EQ(made->GetTarget(), nullptr);
}

}  // namespace
}  // namespace KS50
