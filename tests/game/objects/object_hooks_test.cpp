// The script hooks of scene objects: "on_click" on a click, and a grid's "on_put", which sees
// each admitted pair in turn and may refuse it or put another object in its place.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/object_registry.h"
#include "game/objects/obj_grid.h"
#include "game/objects/obj_item.h"
#include "game/objects/object.h"

namespace {

// The grid the natives of the hook script act on.
obj_grid* hooked_grid = nullptr;

// refuse(name): refuses the offered pair when its object has that name.
int Refuse(lua_State* state) {
    if (hooked_grid->react_object.name == lua_tostring(state, 1)) {
        hooked_grid->react_allowed = false;
    }
    return 0;
}

// choose(name): puts the named object in the slot instead of the pair's.
int Choose(lua_State* state) {
    hooked_grid->react_choice = lua_tostring(state, 1);
    return 0;
}

struct GridHooks : ::testing::Test {
    GridHooks() {
        hooked_grid = &grid;
        for (auto [e, name] : {std::pair<entity*, const char*>{&door, "door"},
                               {&chest, "chest"},
                               {&lamp, "lamp"},
                               {&key, "key"}}) {
            e->name = name;
            registry.add(nullptr, e);
        }
        grid.registry = &registry;
        for (int i = 0; i < 2; ++i) {
            grid.cell_add(0, 0, 10, 10, "center", "center");
        }
        for (const char* object_name : {"door", "chest"}) {
            std::pair<obj_ref, obj_ref> pair;
            pair.first.registry = pair.second.registry = &registry;
            pair.first.name_set(object_name);
            pair.second.name_set("key");
            grid.pairs.push_back(pair);
        }
        key.current_uses = 2;
        lua_register(script.GetState(), "refuse", &Refuse);
        lua_register(script.GetState(), "choose", &Choose);
    }
    ~GridHooks() override { hooked_grid = nullptr; }

    void Hook(const char* body) {
        script.DoLuaString((std::string("hook = function() ") + body + " end").c_str());
        grid.on_put = script.GetGlobalFunction("hook");
        ASSERT_TRUE(grid.on_put);
    }

    KS50::TScript script;
    object_registry registry;
    obj_grid grid;
    object door, chest, lamp;
    obj_item key;
};

TEST_F(GridHooks, FirstPairLeftAllowedIsPut) {
    struct TCase {
        const char* hook;
        bool put;
        const char* placed;
    };
    const TCase cases[] = {
        {"", true, "door"},
        {"refuse('door')", true, "chest"},  // the second pair of the same item
        {"refuse('door') refuse('chest')", false, ""},
        {"choose('lamp')", true, "lamp"},
    };
    for (const TCase& c : cases) {
        Hook(c.hook);
        key.current_uses = 1;
        grid.slots[0]->object.reset();
        EXPECT_EQ(grid.put_at(&key, 0), c.put) << c.hook;
        EXPECT_EQ(grid.slots[0]->object.name, c.placed) << c.hook;
        EXPECT_EQ(key.current_uses, c.put ? 0 : 1) << c.hook;
    }
    // The hook saw the slot and the pair it was asked about last.
    EXPECT_EQ(grid.selected_cell, grid.slots[0].get());
    EXPECT_EQ(grid.react_item.name, "key");
}

TEST_F(GridHooks, ClickRunsTheObjectsHook) {
    script.DoLuaString("clicks = 0 hook = function() clicks = clicks + 1 end");
    door.on_click = script.GetGlobalFunction("hook");
    door.pos_set(100, 50);
    door.click(1, 2);
    lamp.click(0, 0);  // no hook: only the point is kept
    EXPECT_EQ(script.GetGlobalNumber("clicks"), 1);
    EXPECT_EQ(door.click_x, 101);
    EXPECT_EQ(door.click_y, 52);
}

}  // namespace
