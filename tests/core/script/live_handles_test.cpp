#include "core/script/lua_object_wrapper.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

namespace KS50 {
namespace {

// The message the close of a state with a live handle stops the program with.
constexpr const char* kStillAlive =
    "A Lua state closed with 1 handle\\(s\\) on its values still alive";

using TMakeHandle = std::unique_ptr<TLuaObjectWrapper> (*)(TScript& script);

std::unique_ptr<TLuaObjectWrapper> ValueHandle(TScript& script) {
    lua_pushnumber(script.GetState(), 1);
    return std::make_unique<TLuaObjectWrapper>(script.GetState());
}

std::unique_ptr<TLuaObjectWrapper> FunctionHandle(TScript& script) {
    script.DoLuaString("function f() end");
    return script.GetGlobalFunction("f");
}

std::unique_ptr<TLuaObjectWrapper> TableHandle(TScript& script) {
    script.DoLuaString("t = {}");
    return script.GetGlobalTable("t");
}

// The copy outlives the state; the handle it was copied from goes in time.
std::unique_ptr<TLuaObjectWrapper> CopiedTableHandle(TScript& script) {
    script.DoLuaString("t = {}");
    const std::unique_ptr<TLuaTable> original = script.GetGlobalTable("t");
    return std::make_unique<TLuaTable>(*original);
}

// Made on a coroutine's thread: the handle still belongs to the state as a whole.
std::unique_ptr<TLuaObjectWrapper> CoroutineHandle(TScript& script) {
    lua_State* thread = lua_newthread(script.GetState());
    lua_newtable(thread);
    std::unique_ptr<TLuaObjectWrapper> handle = std::make_unique<TLuaTable>(thread);
    lua_pop(script.GetState(), 1);
    return handle;
}

// A handle deleted after its state closed would clear its registry entry in freed memory; the
// close itself stops the program instead, whatever kind of handle it is.
TEST(LuaHandleLifeDeathTest, AHandleThatOutlivesItsScriptStopsTheClose) {
#ifdef NDEBUG
    GTEST_SKIP() << "Release counts no handles";
#endif
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const struct {
        const char* name;
        TMakeHandle make;
    } cases[] = {
        {"a value", &ValueHandle},
        {"a function", &FunctionHandle},
        {"a table", &TableHandle},
        {"a copied table", &CopiedTableHandle},
        {"a table made on a coroutine", &CoroutineHandle},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                std::unique_ptr<TLuaObjectWrapper> handle;
                auto script = std::make_unique<TScript>();
                handle = c.make(*script);
                script.reset();
            },
            kStillAlive)
            << c.name;
    }
}

TEST(LuaHandleLifeDeathTest, AHandleThatOutlivesItsBareStateStopsTheClose) {
#ifdef NDEBUG
    GTEST_SKIP() << "Release counts no handles";
#endif
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            lua_State* state = luaL_newstate();
            lua_newtable(state);
            const auto handle = std::make_unique<TLuaTable>(state);
            lua_close(state);
        },
        kStillAlive);
}

// "__gc" of a userdata that owns a table handle.
int DeleteOwnedHandle(lua_State* state) {
    auto** owned = static_cast<TLuaTable**>(lua_touserdata(state, 1));
    delete *owned;
    *owned = nullptr;
    return 0;
}

// Lua runs every finalizer as a state closes, and one may delete a handle its userdata holds:
// that handle goes while the state still stands, so the count is checked after them all.
TEST(LuaHandleLife, AHandleThatAFinalizerDeletesAtTheCloseIsNoLeak) {
    auto script = std::make_unique<TScript>();
    lua_State* state = script->GetState();
    auto** owned = static_cast<TLuaTable**>(lua_newuserdata(state, sizeof(TLuaTable*)));
    *owned = nullptr;
    lua_newtable(state);
    lua_pushcfunction(state, &DeleteOwnedHandle);
    lua_setfield(state, -2, "__gc");
    lua_setmetatable(state, -2);
    lua_setfield(state, LUA_REGISTRYINDEX, "owner");  // held until the close
    lua_newtable(state);
    *owned = new TLuaTable(state);
    script.reset();  // the program would stop here if the count were checked too soon
}

}  // namespace
}  // namespace KS50
