/*
 * Evaluates small Lua descriptions, reads keys from them through TWindowStyle and checks both the
 * values and what gets logged. StyleRun owns a Lua state whose global gCurrentDefaultStyle is the
 * chain a lookup falls back on; With lays a style over a description, passes it to a lambda and
 * checks that the Lua stack returns to its old height. The last two tests read inside a protected
 * Lua call instead and pass results out through a light userdata, so an error escaping the style
 * shows as a status.
 */
#include "core/window/window_style.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script_faults.h"
#include "core/script/script_limits.h"
#include "tests/core/script/log_capture.h"

namespace KS50 {
namespace {

// A bare Lua state with a default style chain; each case reads one key of a description.
class StyleRun {
public:
    StyleRun() {
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        // Only the parent holds font and flag, so finding them takes one more step up the chain
        // than finding size.
        luaL_dostring(state_,
                      "gCurrentDefaultStyle = { size = 12, parent = { font = 'grand', "
                      "  flag = true } }");
    }
    ~StyleRun() { lua_close(state_); }

    // Evaluates `description` and reads it through a style.
    template <typename Read>
    auto With(const std::string& description, Read read) {
        // The height is taken before the description is pushed, so a read that leaves a value
        // behind, or pops one too many, fails the case.
        const int top = lua_gettop(state_);
        EXPECT_EQ(luaL_dostring(state_, ("return " + description).c_str()), 0);
        // The style lives until With returns, so the result is taken by value and must not point
        // into it.
        TWindowStyle style(state_, -1);
        auto result = read(style);
        lua_pop(state_, 1);
        EXPECT_EQ(lua_gettop(state_), top);
        return result;
    }
    lua_State* State() { return state_; }

private:
    lua_State* state_;
};

TEST(WindowStyle, LooksUpTheDescriptionThenTheDefaultStyleChain) {
    StyleRun run;
    struct Case {
        const char* description;
        const char* key;
        double expected;
    } numbers[] = {
        {"{ size = 3 }", "size", 3},                   // own value first
        {"{}", "size", 12},                            // the default style
        {"{ parent = { size = 99 } }", "size", 12},    // never the description's parent
        {"{ parent = { depth = 99 } }", "depth", -1},  // not found: the fallback
        {"{ size = '42' }", "size", 42},               // a numeral converts
        {"{ size = {} }", "size", 0},                  // a table reads as 0
        {"{ size = 'big' }", "size", 0},               // so does other text
        {"'no table'", "kNumberGlobal", 7},            // no table: the global of the key
    };
    // The last row's description is a string, so its key is looked up among the globals and finds
    // this 7.
    luaL_dostring(run.State(), "kNumberGlobal = 7");
    for (const Case& c : numbers) {
        // The fallback of -1 differs from the 0 of an unusable value, which tells a key that is
        // missing from one that holds the wrong type.
        EXPECT_EQ(run.With(c.description,
                           [&](TWindowStyle& style) { return style.GetNumber(c.key, -1); }),
                  c.expected)
            << c.description;
    }
    // Neither the description nor the default style has a font; the default style's parent
    // supplies it.
    EXPECT_EQ(run.With("{}", [](TWindowStyle& s) { return s.GetString("font", "none"); }), "grand");
    // A stored false counts as found: it beats both the chain's flag = true and the fallback of
    // true.
    EXPECT_FALSE(
        run.With("{ flag = false }", [](TWindowStyle& s) { return s.GetBool("flag", true); }));
    EXPECT_TRUE(run.With("{ flag = 1 }", [](TWindowStyle& s) { return s.GetBool("flag", false); }));
    // With a fallback of false, true can only have come from the default style's parent.
    EXPECT_TRUE(run.With("{}", [](TWindowStyle& s) { return s.GetBool("flag", false); }));
    EXPECT_EQ(run.With("{ c = { 1, 0.5, 0, 1 } }",
                       [](TWindowStyle& s) { return s.GetVec4("c", TVec4()).y; }),
              0.5f);
    EXPECT_TRUE(run.With("{ t = {} }", [](TWindowStyle& s) { return s.GetTable("t") != nullptr; }));
    EXPECT_FALSE(run.With("{}", [](TWindowStyle& s) { return s.GetFunction("f") != nullptr; }));
}

TEST(WindowStyle, WithoutADefaultStyleTheSearchEndsAtTheDescription) {
    StyleRun run;
    // A number cannot serve as a default style, so size, 12 in the chain until now, is no longer
    // found and the fallback comes back.
    luaL_dostring(run.State(), "gCurrentDefaultStyle = 5");
    EXPECT_EQ(run.With("{}", [](TWindowStyle& s) { return s.GetNumber("size", -1); }), -1);
}

TEST(WindowStyle, BadValuesAndLoopsAreLoggedAndReadSafely) {
    test::TLogCapture log;
    StyleRun run;
    // The default style is its own parent, so a search for an absent key would go round without
    // end unless the loop is noticed. The table named raising throws from its __index on a key it
    // lacks.
    luaL_dostring(run.State(),
                  "gCurrentDefaultStyle = { }; gCurrentDefaultStyle.parent = gCurrentDefaultStyle;"
                  "raising = setmetatable({}, { __index = function() error('no keys here') end })");
    EXPECT_EQ(run.With("{}", [](TWindowStyle& s) { return s.GetNumber("size", -1); }), -1);
    EXPECT_EQ(run.With("raising", [](TWindowStyle& s) { return s.GetNumber("size", -1); }), -1);
    // The text 'yes' reads as false, although Lua itself treats any string as true and the
    // fallback here is true.
    EXPECT_FALSE(run.With("{ on = 'yes' }", [](TWindowStyle& s) { return s.GetBool("on", true); }));
    // A number where a vector belongs gives zeros rather than the fallback, whose x is 1.
    EXPECT_EQ(
        run.With("{ c = 3 }", [](TWindowStyle& s) { return s.GetVec4("c", TVec4(1, 1, 1, 1)).x; }),
        0.0f);
    // With typename and name in the description, the logged message can say which window held the
    // bad value.
    EXPECT_EQ(run.With("{ typename = 'Text', name = 'title', w = {} }",
                       [](TWindowStyle& s) { return s.GetInt("w", 5); }),
              0);
    const std::string text = log.Text();
    EXPECT_NE(text.find("comes back on itself"), std::string::npos) << text;
    EXPECT_NE(text.find("no keys here"), std::string::npos) << text;
    EXPECT_NE(text.find("PopBool used on lua string yes"), std::string::npos) << text;
    EXPECT_NE(text.find("'c' of window"), std::string::npos) << text;
    EXPECT_NE(text.find("'w' of window Text 'title'"), std::string::npos) << text;
}

// A script's guard on its globals that raises for a name never set: the style looks globals up
// like any table, so the guard's error is logged rather than raised through the native reader.
TEST(WindowStyle, AGuardOnTheGlobalsIsLoggedNotRaisedThroughTheReader) {
    test::TLogCapture log;
    StyleRun run;
    // The global must be nil first: __index runs for absent keys only, so a default style still
    // set would be found without reaching the guard.
    luaL_dostring(run.State(),
                  "gCurrentDefaultStyle = nil; setmetatable(_G, { __index = function(_, k) "
                  "error('undeclared ' .. k) end })");
    // Both fields start at 0, which is neither fallback, so a read that was never reached would
    // show.
    struct Read {
        double fromTable = 0;
        double fromGlobals = 0;
    } read;
    // The protected call turns an escaped error into a status instead of a Lua panic. A lambda can
    // be a lua_CFunction only without captures, hence the results travel through the pointer
    // argument.
    const int status = lua_cpcall(
        run.State(),
        [](lua_State* state) {
            auto* out = static_cast<Read*>(lua_touserdata(state, 1));
            lua_newtable(state);
            // The table lacks size, so the search goes on to the global gCurrentDefaultStyle,
            // where the guard raises.
            out->fromTable = TWindowStyle(state, -1).GetNumber("size", -1);
            lua_pushliteral(state, "no table");
            // A string description sends the key straight to the globals, so the guard raises for
            // size itself.
            out->fromGlobals = TWindowStyle(state, -1).GetNumber("size", -2);
            return 0;
        },
        &read);
    ASSERT_EQ(status, 0) << lua_tostring(run.State(), -1);
    EXPECT_EQ(read.fromTable, -1);
    EXPECT_EQ(read.fromGlobals, -2);
    const std::string text = log.Text();
    EXPECT_NE(text.find("undeclared gCurrentDefaultStyle"), std::string::npos) << text;
    EXPECT_NE(text.find("undeclared size"), std::string::npos) << text;
}

// A block refused anywhere in a description's reading, in a script's bounded state: each read
// answers the value or its fallback, and nothing raises past the native reader holding texts.
TEST(WindowStyle, ARefusedBlockIsNeverRaisedThroughTheReader) {
    test::TLogCapture log;
    TScriptLimits limits(60);
    lua_State* state = TScriptLimits::NewState(&limits);
    ASSERT_NE(state, nullptr);
    luaL_openlibs(state);
    // The description is stored as a global because it is fetched again in each round below.
    ASSERT_EQ(luaL_dostring(state,
                            "gCurrentDefaultStyle = { size = 12, parent = { font = 'grand' } }\n"
                            "description = { typename = 'Text', name = 'title', w = 640, "
                            "c = { 1, 2, 3, 4 } }"),
              0);
    struct Read {
        TString font;
        TString size;
        TString missing;
        double w = 0;
        float c = 0;
    };
    // Argument 1 is the description and argument 2 the address of the round's Read.
    const lua_CFunction read = [](lua_State* state) {
        auto* out = static_cast<Read*>(lua_touserdata(state, 2));
        TWindowStyle style(state, 1);
        out->font = style.GetString("font", "fallback");
        out->size = style.GetString("size", "fallback");  // a number made text
        out->missing = style.GetString("a_key_no_style_has", "fallback");
        out->w = style.GetNumber("w", -1);
        out->c = style.GetVec4("c", TVec4(9, 9, 9, 9)).w;
        return 0;
    };
    bool whole = false;
    // Round n refuses the nth block, so the failure moves one step further through the reading
    // each time. The loop stops at the first round that reads everything; 100 bounds it should
    // that never happen.
    for (unsigned long refused = 1; refused <= 100 && !whole; ++refused) {
        SCOPED_TRACE(refused);
        Read out;
        lua_pushcfunction(state, read);
        lua_getglobal(state, "description");
        lua_pushlightuserdata(state, &out);
        // Armed after the pushes, so that the refusal falls inside lua_pcall and not in the
        // unprotected lua_getglobal; disarmed again before the checks use the state.
        RefuseScriptGrowthAt(refused);
        const int status = lua_pcall(state, 2, 0, 0);
        RefuseScriptGrowthAt(0);
        ASSERT_EQ(status, 0) << lua_tostring(state, -1);
        EXPECT_TRUE(out.font == "grand" || out.font == "fallback") << out.font.CStr();
        EXPECT_TRUE(out.size == "12" || out.size == "fallback") << out.size.CStr();
        EXPECT_EQ(out.missing, "fallback");
        EXPECT_TRUE(out.w == 640 || out.w == -1) << out.w;
        // A full reading needs all four values at once; c is the vector's last element, 4, where
        // the fallback would give 9.
        whole = out.font == "grand" && out.size == "12" && out.w == 640 && out.c == 4;
    }
    // Past the reading's last block nothing is refused: every value is read.
    EXPECT_TRUE(whole);
    lua_close(state);
}

}  // namespace
}  // namespace KS50
