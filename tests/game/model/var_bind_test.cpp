/*
 * Exercises the binder that copies values from a Lua table into typed C++ members and records them
 * in a tree of dt_ nodes. The fixture runs a chunk, points the binder at the global table t, an
 * optional override table o and a root node, and then describes one member per Bind call. Tests
 * compare both results, the member and its node. Load has to come before Bind, and a successful
 * enter has to be paired with a leave.
 */
#include "game/model/var_bind_callback_table.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/datatype.h"
#include "game/model/entity.h"
#include "game/model/object_registry.h"

namespace {

using KS50::TString;

// The numbers and texts start at values no test expects, so a member the binder skipped cannot
// pass for one it set to zero or empty.
struct members {
    int i = -1;
    float f = -1;
    TString s = "unset";
    bool b = false;
    std::unique_ptr<KS50::TLuaFunction> fn;
    TString gs = "unset";
    obj_ref object;
    obj_list_ref list;
};

struct BinderFixture : ::testing::Test {
    // The binder gets raw pointers; the fixture's unique_ptrs keep the tables alive for the whole
    // test.
    void Load(const char* values, const char* overrides = nullptr) {
        script.DoLuaString(values);
        table = script.GetGlobalTable("t");
        binder.current = table.get();
        if (overrides != nullptr) {
            script.DoLuaString(overrides);
            override_table = script.GetGlobalTable("o");
            binder.override_table = override_table.get();
        }
        binder.node = &root;
    }
    void Bind(void* member, int type, const char* name, const char* default_text = "") {
        var_bind_desc desc;
        desc.member = member;
        desc.type = type;
        desc.default_text = default_text;
        desc.context = &registry;
        binder.bind(desc, name);
    }

    // Declared first and so destroyed last, after the tables and the function in m that were taken
    // from it.
    KS50::TScript script;
    std::unique_ptr<KS50::TLuaTable> table;
    std::unique_ptr<KS50::TLuaTable> override_table;
    var_bind_callback_table binder;
    dt_table root;
    object_registry registry;
    members m;
};

TEST_F(BinderFixture, ReadsEachTypeUnderItsSuffixedKey) {
    ent_2d door;
    door.name = "door";
    registry.add(nullptr, &door);
    Load(
        "t = {i = 4.8, f = 9, f_rational = 0.5, s = 'txt', b = true, fn = print,"
        " fn_fnc = function() return 3 end, fn_fnc_text = 'return 3', gs_str_id = 'id1',"
        " obj_obj = 'door', objs_objlst = 'door  nobody'}");
    // Int, string and bool read the plain key; the other kinds add a suffix such as _rational,
    // _str_id or _obj. The int drops the fraction, so 4.8 becomes 4.
    Bind(&m.i, kVarInt, "i");
    Bind(&m.f, kVarFloat, "f");
    Bind(&m.s, kVarString, "s");
    Bind(&m.b, kVarBool, "b");
    Bind(&m.fn, kVarFunction, "fn");
    Bind(&m.gs, kVarGameString, "gs");
    Bind(&m.object, kVarObject, "obj");
    Bind(&m.list, kVarObjectList, "objs");
    EXPECT_EQ(m.i, 4);
    EXPECT_EQ(m.f, 0.5f);  // the plain key "f" is never read for a float
    EXPECT_EQ(m.s, "txt");
    EXPECT_TRUE(m.b);
    ASSERT_NE(m.fn, nullptr);
    EXPECT_EQ(m.gs, "id1");
    EXPECT_EQ(m.object.get(), &door);
    EXPECT_EQ(m.object.registry, &registry);
    // The double space yields no empty target, and the unknown name "nobody" is left out but
    // clears found.
    ASSERT_EQ(m.list.targets.size(), 1u);
    EXPECT_FALSE(m.list.found);

    EXPECT_EQ(root.child_named("i")->loaded_text, "4");
    EXPECT_EQ(root.child_named("f")->loaded_text, "0.500000");
    // The function's text comes from its separate _fnc_text key.
    EXPECT_EQ(root.child_named("fn")->to_text(), "return 3");
    EXPECT_EQ(static_cast<dt_game_string*>(root.child_named("gs"))->string_id, "id1");
    EXPECT_EQ(root.child_named("obj")->to_text(), "door");
    EXPECT_STREQ(root.child_named("objs")->type_name(), "dt_objlist");
}

TEST_F(BinderFixture, MissingKeysGiveTheDeclaredDefaults) {
    Load("t = {}");
    Bind(&m.i, kVarInt, "i", "1");
    // Starts at 7 to show that an empty default text writes 0 rather than leaving the member
    // alone.
    int empty = 7;
    Bind(&empty, kVarInt, "e");
    Bind(&m.f, kVarFloat, "f", "2.5");
    Bind(&m.s, kVarString, "s", "dflt");
    Bind(&m.b, kVarBool, "b", "true");
    Bind(&m.fn, kVarFunction, "fn");
    Bind(&m.gs, kVarGameString, "gs");
    EXPECT_EQ(m.i, 1);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(m.f, 2.5f);
    EXPECT_EQ(m.s, "dflt");
    EXPECT_TRUE(m.b);
    EXPECT_EQ(m.fn, nullptr);
    EXPECT_EQ(m.gs, "");
}

TEST_F(BinderFixture, OverrideTableWinsButTheLoadedTextIsTheFirstValue) {
    Load("t = {i = 1, s = 'a', obj_obj = 'x'}", "o = {i = 2, b = true}");
    Bind(&m.i, kVarInt, "i");
    Bind(&m.s, kVarString, "s");
    Bind(&m.b, kVarBool, "b");
    Bind(&m.object, kVarObject, "obj");
    // The value is read from t and then from o: i is 1, then 2. The node keeps "1" as its loaded
    // text and therefore counts as changed.
    EXPECT_EQ(m.i, 2);
    EXPECT_EQ(m.s, "a");  // absent from the override: keeps the value read so far
    EXPECT_TRUE(m.b);
    EXPECT_EQ(m.object.name, "x");
    EXPECT_EQ(root.child_named("i")->loaded_text, "1");
    EXPECT_TRUE(root.child_named("i")->is_changed());
}

TEST_F(BinderFixture, EnterMissingSubTableLeavesUnlessForced) {
    Load("t = {sub = {i = 5}, list = {{i = 6}}}");
    // A failed enter moves neither the table nor the node and creates nothing, so it must not be
    // followed by leave.
    EXPECT_FALSE(binder.enter("missing"));
    EXPECT_EQ(binder.current, table.get());
    EXPECT_EQ(binder.node, &root);
    EXPECT_EQ(root.child_named("missing"), nullptr);

    ASSERT_TRUE(binder.enter("sub"));
    Bind(&m.i, kVarInt, "i");
    binder.leave();
    EXPECT_EQ(m.i, 5);
    ASSERT_TRUE(binder.enter("list"));
    ASSERT_TRUE(binder.enter_index(1));
    int inner = 0;
    Bind(&inner, kVarInt, "i");
    binder.leave();
    // Fails while still inside list, so the single leave below belongs to list.
    EXPECT_FALSE(binder.enter_index(2));
    binder.leave();
    EXPECT_EQ(inner, 6);
    EXPECT_NE(dynamic_cast<dt_table*>(root.child_named("list"))->child_at(1), nullptr);

    // Forced, enter goes into a table that does not exist: current is null, the node is created,
    // and leave is due as usual.
    binder.force = true;
    EXPECT_TRUE(binder.get_mode());
    ASSERT_TRUE(binder.enter("missing"));
    EXPECT_EQ(binder.current, nullptr);
    binder.leave();
    EXPECT_NE(root.child_named("missing"), nullptr);
    EXPECT_EQ(binder.current, table.get());
}

TEST_F(BinderFixture, IndexedElementsAndUnknownCodes) {
    Load("t = {7, 'x', 2.5}");
    int first = 0;
    TString second;
    float third = 0;
    var_bind_desc desc;
    desc.member = &first;
    desc.type = kVarInt;
    // Indexes start at 1 as in Lua. An element has no key to carry a suffix, so the float is read
    // from the plain element.
    binder.bind_index(desc, 1);
    desc.member = &second;
    desc.type = kVarString;
    binder.bind_index(desc, 2);
    desc.member = &third;
    desc.type = kVarFloat;
    binder.bind_index(desc, 3);
    // An unknown type code leaves the member at 2.5 and adds no node, hence the named count of 0.
    desc.type = 42;
    binder.bind(desc, "unknown");
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, "x");
    EXPECT_EQ(third, 2.5f);
    EXPECT_EQ(root.indexed_count(), 3u);
    EXPECT_EQ(root.named_count(), 0u);
    EXPECT_EQ(lua_get_suffixed_string(*table, "x", "_y", "d"), "d");
}

}  // namespace
