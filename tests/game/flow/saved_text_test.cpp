// The saved-game text: the game data's serialiser ("misc/utils.lua", save_tools.save_table)
// and the separate state that reads stored texts back into the game's script.
#include <gtest/gtest.h>

#include <string>

#include "core/script/script.h"
#include "game/flow/saved_chunk.h"
#include "tests/game/flow/profile_world.h"

namespace {

using KS50::TString;

// Deep equality in Lua, not-a-number equal to itself; compares the table left by a load with
// the one kept aside before.
const char kDeepEqual[] = R"(
function deep_equal(a, b)
    if type(a) ~= type(b) then return false end
    if type(a) == "number" then return a == b or (a ~= a and b ~= b) end
    if type(a) ~= "table" then return a == b end
    for k, v in pairs(a) do if not deep_equal(v, b[k]) then return false end end
    for k in pairs(b) do if a[k] == nil then return false end end
    return true
end
)";

// Each test runs in a fresh profile_world and speaks to its script through globals: t is the table
// saved and loaded, kept the one it is compared with, and result_text, result_ok and r carry
// answers back to C++. Text goes out through serialise() and comes back through load().
struct SavedTextTest : ::testing::Test {
    SavedTextTest() {
        // An EXPECT and not an ASSERT, because the ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(script().DoFile("misc/utils.lua"));
        script().DoLuaString(kDeepEqual);
    }
    KS50::TScript& script() { return *world.script; }
    // save_table as the persistence manager calls it; the text, or "<none>" when it left none.
    std::string serialise(const char* table) {
        // A refused table leaves no text, so without this reset the result of an earlier call
        // would be taken for this one's.
        script().DoLuaString("result_text = nil");
        // The name is pasted between single quotes as it stands, so it must hold no quote or
        // backslash. The wrapper 'string' makes save_table leave its text in the global that
        // filename names.
        script().DoLuaString(
            (std::string("save_tools.filename = 'result_text' save_tools.wrapper = 'string' "
                         "save_tools.tablename = '") +
             table + "' save_tools.save_table()")
                .c_str());
        // The type is tested in Lua and passed on as 1 or 0, so that the string is fetched only
        // when there is one.
        script().DoLuaString("result_ok = type(result_text) == 'string' and 1 or 0");
        return script().GetGlobalNumber("result_ok") == 1
                   ? script().GetGlobalString("result_text").CStr()
                   : "<none>";
    }
    // Both arguments are Lua expressions, evaluated in the game's script; the answer overwrites
    // the global r.
    bool equal(const char* a, const char* b) {
        script().DoLuaString(
            (std::string("r = deep_equal(") + a + ", " + b + ") and 1 or 0").c_str());
        return script().GetGlobalNumber("r") == 1;
    }
    // The length is passed along with the bytes, so a text with zero bytes in it, such as
    // precompiled code, arrives whole. "game_test" is the name the log lines quote.
    bool load(const std::string& text, const char* table = "t") {
        return load_saved_chunk(script(), "game_test", TString(text.data(), int(text.size())),
                                table);
    }

    test_flow::profile_world world;
};

TEST_F(SavedTextTest, HostileStringsNumbersAndKeysReadBackEqual) {
    // The raw literal hands the backslashes on to Lua, which makes the escapes. The values catch
    // lossy writing: 2^53 + 2 is 9007199254740994 and needs 16 digits, 1 / 3 needs 17, and the key
    // "]=nil t={" would break out of a key written without quoting.
    script().DoLuaString(R"(
        local all = {}
        for i = 0, 255 do all[#all + 1] = string.char(i) end
        t = {
            [0] = "index zero", "one", "two",
            bytes = table.concat(all),
            quotes = "\"]]--[[ ' \\ \n\r\t %q %s \0 end",
            utf8 = "Zo\195\171 \226\130\172",
            ["a key with spaces"] = true, [""] = false, ["]=nil t={"] = "x",
            [-1] = -2.5, [1.5] = 1 / 3, [1e300] = 1e-300,
            big = 2^53 + 2, tiny = 4.9406564584124654e-324,
            inf = 1 / 0, ninf = -1 / 0, nan = 0 / 0,
            [true] = "yes", [false] = "no",
            nested = { { { deep = { "down" } } }, again = { 1, 2, 3 } },
        }
        kept = t
    )");
    const std::string text = serialise("t");
    ASSERT_NE(text, "<none>");
    // Only the name t is rebound; kept still holds the original table. A load that changed nothing
    // would leave a string here and fail the comparison.
    script().DoLuaString("t = 'gone'");
    ASSERT_TRUE(load(text));
    EXPECT_TRUE(equal("t", "kept"));
}

TEST_F(SavedTextTest, SixtyFourLevelsAreWrittenAndReadAndOneMoreIsRefused) {
    // The root is level 1 and the loop adds 63 tables for i = 2 to 64, which makes exactly 64
    // levels.
    script().DoLuaString(
        "t = {} local x = t for i = 2, 64 do x.n = {} x = x.n end x.v = 'bottom' kept = t");
    const std::string text = serialise("t");
    ASSERT_NE(text, "<none>");
    script().DoLuaString("t = nil");
    ASSERT_TRUE(load(text));
    EXPECT_TRUE(equal("t", "kept"));

    // Walks to the innermost table and hangs one more below it, level 65.
    script().DoLuaString("local x = t while x.n do x = x.n end x.n = {}");
    EXPECT_EQ(serialise("t"), "<none>");
    // The reading side has a limit of its own: this text is short and flat, and the 65 levels
    // arise only when it runs.
    EXPECT_FALSE(load("t = {} local x = t for i = 2, 65 do x.n = {} x = x.n end"));
    EXPECT_TRUE(world.logged("pers: Saved data game_test not loaded: its tables nest too deep"));
}

TEST_F(SavedTextTest, ATableThatContainsItselfIsRefusedAndLogged) {
    script().DoLuaString("t = {a = {}} t.a.back = t");
    EXPECT_EQ(serialise("t"), "<none>");
    // A table met twice without a cycle is written twice.
    script().DoLuaString("local s = {1} t = {a = s, b = s} kept = {a = {1}, b = {1}}");
    // The text spells the shared table out as two literals, so the load makes two separate tables
    // and has no sharing to refuse.
    const std::string text = serialise("t");
    ASSERT_TRUE(load(text));
    EXPECT_TRUE(equal("t", "kept"));
}

TEST_F(SavedTextTest, OnlyTheNamedTableOfPlainValuesReachesTheGame) {
    script().DoLuaString("secret = 5 leaked = nil");
    // The text runs in the separate state: its global leaked stays there, and the game's secret
    // reads as nil in it. The function and the entry with a table as key are dropped, which leaves
    // x alone.
    ASSERT_TRUE(load("leaked = 1 t = {n = secret, f = function() end, x = 2, [{}] = 3}"));
    script().DoLuaString(
        "r = (leaked == nil and t.n == nil and t.f == nil and t.x == 2 and next(t, next(t)) == nil)"
        " and 1 or 0");
    EXPECT_EQ(script().GetGlobalNumber("r"), 1);
    // A shared table would double at every level it is met on, in the game and in its next
    // save: refused, as is a table containing itself.
    EXPECT_FALSE(load("local a = {} for i = 1, 60 do a = {a, a} end t = a"));
    EXPECT_TRUE(world.logged("a table appears twice in it"));
    EXPECT_FALSE(load("t = {} t.self = t"));
    // A length far beyond the entries there are sizes nothing.
    ASSERT_TRUE(load("t = {} local i = 1 while i < 2^30 do t[i] = i i = i * 2 end"));
    EXPECT_EQ(script().GetGlobalNumber("r"), 1);
}

TEST_F(SavedTextTest, HostileTextsAreRefusedAndLeaveTheGameAlone) {
    script().DoLuaString("bytecode = string.dump(loadstring('t = {1}'))");
    // Kept as a TString for its byte length, since precompiled code may contain zero bytes that
    // would cut a plain C string short.
    const TString bytecode = script().GetGlobalString("bytecode");
    const struct {
        std::string text;
        const char* logged;
    } rows[] = {
        {"os.exit() t = {}", "attempt to index global 'os'"},
        {"while true do end t = {}", "saved data:1: the script ran for 1 s without giving"},
        {"t = {string.rep('x', 2^30)}", "attempt to index global 'string'"},
        // Four times longer each turn: the cap is met within the first hundred instructions.
        {"local s = 'x' for i = 1, 40 do s = s .. s .. s .. s end t = {s}", "not enough memory"},
        {"local t2 = {} for i = 1, 1e7 do t2[i] = i end t = t2", "not loaded"},
        {std::string(bytecode.CStr(), size_t(bytecode.ByteLength())), "precompiled code"},
        {"u = {}", "defines no table"},
        {"t = 5", "defines no table"},
        {"t = {", "not loaded"},
        {"", "defines no table"},
    };
    // The log is emptied for each row, so an earlier row's message cannot satisfy this one, and t
    // is set to a known string to show that a refused load neither clears nor replaces it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        world.lines.clear();
        script().DoLuaString("t = 'before'");
        EXPECT_FALSE(load(row.text));
        EXPECT_EQ(script().GetGlobalString("t"), "before");
        EXPECT_TRUE(world.logged("pers: Saved data game_test not loaded"));
        EXPECT_TRUE(world.logged(row.logged));
    }
}

TEST_F(SavedTextTest, NamesThatCannotBeAGlobalAreRefused) {
    // Both tables exist, so the refusal comes from the names: one has a space and the other is a
    // reserved word, and neither can stand before "=" in a script. The third name below is well
    // formed but holds no table.
    script().DoLuaString("_G['a b'] = {} _G['end'] = {}");
    EXPECT_EQ(serialise("a b"), "<none>");
    EXPECT_EQ(serialise("end"), "<none>");
    EXPECT_EQ(serialise("missing"), "<none>");
}

}  // namespace
