/*
 * Checks the typed values that carry data between text, numbers, Lua fields and the C++ variables
 * they are bound to. A creator turns a type code into a value object; bind points it at a
 * variable, and from_text, set_number or read_field then write through to that variable. The text
 * from to_text is what is_changed holds against loaded_text. The table kind keeps such values as
 * children, found by name or by index, some owned and some borrowed.
 */
#include "game/model/datatype.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

namespace {

using KS50::TString;

// Fills in the type and nothing else of the description; a code the creator does not know gives
// null.
std::unique_ptr<datatype> Make(int type) {
    var_bind_desc desc;
    desc.type = type;
    return game_datatype_creator().create(desc);
}

TEST(Datatype, CreatorMakesTheKindOfEachCode) {
    const char* names[] = {"dt_number",   "dt_rational",    "dt_string",  "dt_bool",   "dt_table",
                           "dt_function", "dt_game_string", "dt_objlist", "dt_object", "datatype"};
    // Codes count from 1 and the array from 0, hence code - 1 below. The order of the names is the
    // numbering of the codes, so a new kind needs its place in the list and new bounds here and in
    // the null checks.
    for (int code = 1; code <= 10; ++code) {
        std::unique_ptr<datatype> value = Make(code);
        ASSERT_NE(value, nullptr) << code;
        EXPECT_STREQ(value->type_name(), names[code - 1]);
    }
    EXPECT_EQ(Make(0), nullptr);
    EXPECT_EQ(Make(11), nullptr);
    datatype_creator base;
    var_bind_desc desc;
    desc.type = kVarObject;
    EXPECT_EQ(base.create(desc), nullptr);
}

struct conversion_case {
    int type;
    const char* text;
    const char* expected;
};

TEST(Datatype, TextConversionsPerKind) {
    // Integers take the leading number and ignore the rest, or give 0 without one. Floats print
    // six decimals, and a value that rounds to zero loses its minus sign: -1e-9 does, -0.000002
    // does not. For a bool the word true counts in any of the three spellings, while "1" does not.
    const conversion_case cases[] = {
        {kVarInt, "42", "42"},
        {kVarInt, "-7abc", "-7"},
        {kVarInt, "x", "0"},
        {kVarFloat, "0.5", "0.500000"},
        {kVarFloat, "-1e3", "-1000.000000"},
        {kVarFloat, "-0", "0.000000"},
        {kVarFloat, "-1e-9", "0.000000"},
        {kVarFloat, "-0.000002", "-0.000002"},
        {kVarString, "a\"b", "a\"b"},
        {kVarBool, "true", "true"},
        {kVarBool, "True", "true"},
        {kVarBool, "TRUE", "true"},
        {kVarBool, "yes", "false"},
        {kVarBool, "1", "false"},
        {kVarFunction, "return 1", "return 1"},
        {kVarGameString, "hello", ""},
    };
    for (const conversion_case& c : cases) {
        std::unique_ptr<datatype> value = Make(c.type);
        value->from_text(c.text);
        EXPECT_EQ(value->to_text(), c.expected) << c.type << " " << c.text;
    }
}

TEST(Datatype, NumbersTruncateAndSaturate) {
    dt_number number;
    // A plain cast to int is undefined in C++ for NaN and for values out of range, so the results
    // are pinned here: fractions drop towards zero, large values stop at the int limits, NaN
    // becomes 0.
    const double inputs[] = {-2.7, 3.9, 1e12, -1e12, NAN, INFINITY};
    const int expected[] = {-2, 3, INT_MAX, INT_MIN, 0, INT_MAX};
    for (int i = 0; i < 6; ++i) {
        number.set_number(inputs[i]);
        EXPECT_EQ(number.value, expected[i]) << inputs[i];
    }
    dt_bool flag;
    flag.set_number(0.25);
    EXPECT_EQ(flag.get_number(), 1.0);
    flag.set_number(0);
    EXPECT_EQ(flag.get_number(), 0.0);
}

TEST(Datatype, ReadFieldConvertsLuaValuesAndMissingFieldsGiveDefaults) {
    KS50::TScript script;
    script.DoLuaString(
        "t = {n = 3.9, big = 1e20, f = 0.25, s = 'txt', b = true, fn = print,"
        " sub = {}}");
    std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("t");
    // These start out different from what the reads should give, so a read that wrote nothing
    // would show.
    int n = 9;
    int big = 0;
    float f = 9;
    TString s = "old";
    bool b = false;
    std::unique_ptr<KS50::TLuaFunction> fn;
    std::unique_ptr<KS50::TLuaTable> sub;
    dt_number dn;
    dn.bind(&n);
    dn.read_field(*table, "n");
    EXPECT_EQ(n, 3);
    // The same value object now writes to another variable; 1e20 does not fit an int and stops at
    // its upper limit.
    dn.bind(&big);
    dn.read_field(*table, "big");
    EXPECT_EQ(big, INT_MAX);
    dt_rational dr;
    dr.bind(&f);
    dr.read_field(*table, "f");
    EXPECT_EQ(f, 0.25f);
    dt_string ds;
    ds.bind(&s);
    ds.read_field(*table, "s");
    EXPECT_EQ(s, "txt");
    dt_bool db;
    db.bind(&b);
    db.read_field(*table, "b");
    EXPECT_TRUE(b);
    dt_function df;
    df.bind(&fn);
    df.read_field(*table, "fn");
    EXPECT_NE(fn, nullptr);
    // A number cannot become a function, so the bound one is let go.
    df.set_number(1);
    EXPECT_EQ(fn, nullptr);
    dt_dummy_tluatable dd;
    dd.bind(&sub);
    dd.read_field(*table, "sub");
    EXPECT_NE(sub, nullptr);
    EXPECT_STREQ(dd.type_name(), "datatype");

    // Missing fields read as the accessor defaults.
    dn.read_field(*table, "missing");
    dr.read_field(*table, "missing");
    ds.read_field(*table, "missing");
    db.read_field(*table, "missing");
    // The field s does exist but holds a string: the wrong type gives null just as a missing field
    // would.
    df.read_field(*table, "s");
    dd.read_field(*table, "s");
    EXPECT_EQ(big, 0);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(s, "");
    EXPECT_FALSE(b);
    EXPECT_EQ(fn, nullptr);
    EXPECT_EQ(sub, nullptr);
}

TEST(Datatype, RebindMovesScalarsButNotGameStrings) {
    int a = 0;
    int b = 0;
    dt_number number;
    number.bind(&a);
    number.set_number(5);
    // The number takes its 5 along to b and lets go of a, which keeps its last value.
    number.rebind(&b);
    EXPECT_EQ(b, 5);
    number.set_number(6);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);

    TString first = "one";
    TString second = "two";
    dt_game_string text;
    text.bind(&first);
    // A game string carries nothing along: "two" must survive the move, and just the later
    // from_text replaces it.
    text.rebind(&second);
    EXPECT_EQ(second, "two");
    text.from_text("three");
    EXPECT_EQ(second, "three");
    EXPECT_TRUE(text.is_changed());
}

TEST(Datatype, IsChangedComparesTexts) {
    dt_rational value;
    value.from_text("0.5");
    value.loaded_text = value.to_text();
    EXPECT_FALSE(value.is_changed());
    // The difference is lost in six decimals, both texts being "0.500000", so this does not count
    // as a change.
    value.set_number(0.5000000001);
    EXPECT_FALSE(value.is_changed());
    value.set_number(0.75);
    EXPECT_TRUE(value.is_changed());
}

std::unique_ptr<datatype> Named(const char* name) {
    auto value = std::make_unique<dt_number>();
    value->name = name;
    return value;
}

TEST(DtTable, ChildrenByNameAndIndex) {
    dt_table table;
    EXPECT_EQ(table.add_child(std::make_unique<dt_number>()), 1);
    EXPECT_EQ(table.add_child(std::make_unique<dt_number>()), 2);
    EXPECT_EQ(table.child_at(3), nullptr);
    EXPECT_EQ(table.child_at(0), nullptr);
    EXPECT_EQ(table.child_at(2)->index, 2);

    std::unique_ptr<datatype> first = Named("key");
    // Taken before the move, which leaves the unique_ptr empty.
    datatype* firstRaw = first.get();
    std::unique_ptr<datatype> second = Named("key");
    datatype* secondRaw = second.get();
    // A named child gets no index, so 0 comes back where the unnamed ones got 1 and 2.
    EXPECT_EQ(table.add_child(std::move(first)), 0);
    table.add_child(std::move(second));
    // With two children of one name the later one is found.
    EXPECT_EQ(table.child_named("key"), secondRaw);
    EXPECT_NE(firstRaw, secondRaw);  // the replaced child stays owned: ASan sees no leak
    EXPECT_EQ(table.child_named("other"), nullptr);
}

TEST(DtTable, ClearChildrenDropsBorrowedChildrenUndeleted) {
    // Lives on the stack, so a table that tried to delete it would break the run.
    dt_number borrowed;
    borrowed.name = "n";
    borrowed.value = 4;
    {
        // The inner scope ends the table's life before the borrowed child is read again, so both
        // clearing and destruction are covered.
        dt_table table;
        table.add_child_borrowed(&borrowed);
        table.add_child(Named("owned"));
        table.clear_children();
        EXPECT_EQ(table.child_named("n"), nullptr);
        EXPECT_EQ(table.child_named("owned"), nullptr);
    }
    EXPECT_EQ(borrowed.value, 4);  // still alive: the table never owned it
    EXPECT_EQ(borrowed.to_text(), "4");
}

}  // namespace
