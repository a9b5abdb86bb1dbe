/*
 * Compiles script files into shared code objects and checks who finds them, how long they live and
 * what a failed compile reports. Loading registers the code under the file's name, so the
 * fixture's manager finds it although LoadScriptCode is never handed one, and DoFile runs that
 * code while someone holds it. Tests write to the scratch folder first, then load or run, and read
 * errors from the captured log.
 */
#include "core/script/script_code.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "core/assets/asset_manager.h"
#include "core/script/script.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/script/scratch_assets.h"

namespace KS50 {
namespace {

class ScriptCodeTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the script goes before the manager, and the
    // scratch folder outlasts them both.
    test::TScratchAssets files_;
    test::TLogCapture log_;
    TAssetManager manager_;
    TScript script_;

    bool Logged(const std::string& text) const {
        return log_.Text().find(text) != std::string::npos;
    }
};

TEST_F(ScriptCodeTest, AFileCompilesOnceWhileItsCodeIsHeld) {
    files_.Write("a.lua", "x = 1");
    // The part from the question mark on is an option and is dropped from the registered name, so
    // "a.lua?x" and "a.lua" share one code object.
    std::shared_ptr<TScriptCode> code = LoadScriptCode("a.lua?x", TString(), nullptr);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(CastToScriptCode(manager_.FindAsset("a.lua")), code);
    EXPECT_EQ(manager_.FindAsset("a.lua?x"), nullptr);
    EXPECT_EQ(LoadScriptCode("a.lua", TString(), nullptr), code);

    // While held, DoFile runs the stored code, not the file as it is now.
    files_.Write("a.lua", "x = 2");
    EXPECT_TRUE(script_.DoFile("a.lua"));
    EXPECT_EQ(script_.GetGlobalNumber("x"), 1);
    // Options belong to asset names, not to file names.
    EXPECT_FALSE(script_.DoFile("a.lua?x"));

    // This is the test's only reference. Once it is gone DoFile has to compile the file again, and
    // x becomes 2 instead of 1.
    code.reset();
    EXPECT_TRUE(script_.DoFile("a.lua"));
    EXPECT_EQ(script_.GetGlobalNumber("x"), 2);
}

TEST_F(ScriptCodeTest, ARunTimeErrorNamesFileAndLine) {
    files_.Write("scripts/err.lua", "local a = 1\n\nerror('boom')\n");
    EXPECT_FALSE(script_.DoFile("scripts/err.lua"));
    EXPECT_TRUE(Logged("Lua error: scripts/err.lua:3: boom")) << log_.Text();
    // The 2 is LUA_ERRRUN: the file compiled, and the error came while it ran.
    EXPECT_TRUE(Logged("Failed to run script scripts/err.lua: 2"));
    // A function defined in the file keeps its lines too.
    files_.Write("lib.lua", "function f()\n  return nil + 1\nend\n");
    ASSERT_TRUE(script_.DoFile("lib.lua"));
    // f is called from another chunk after DoFile has returned, so the file name and line must
    // travel with the function itself.
    script_.DoLuaString("f()");
    EXPECT_TRUE(Logged("lib.lua:2: attempt to perform arithmetic")) << log_.Text();
}

TEST_F(ScriptCodeTest, FilesThatGiveNoCode) {
    files_.Write("broken.lua", "this is not lua");
    // Escape followed by "Lua" is the signature that opens a precompiled chunk, so the file is
    // refused before its contents matter.
    files_.Write("compiled.lua", "\033Lua\x51");
    struct TCase {
        const char* name;
        const char* error;
    };
    const TCase cases[] = {
        {"missing.lua", "cannot open missing.lua"},
        {"broken.lua", "broken.lua:1:"},
        {"compiled.lua", "cannot read compiled.lua"},  // only our own compiler makes chunks
        {"", ""},
    };
    for (const TCase& c : cases) {
        TString error;
        EXPECT_EQ(LoadScriptCode(c.name, TString(), &error), nullptr) << c.name;
        EXPECT_NE(std::string(error.CStr()).find(c.error), std::string::npos)
            << c.name << ": " << error.CStr();
    }
    // DoFile hands the compiler's message to "_ALERT"; a missing file stays silent.
    EXPECT_FALSE(script_.DoFile("compiled.lua"));
    EXPECT_TRUE(Logged("Lua error: cannot read compiled.lua"));
    EXPECT_FALSE(script_.DoFile("missing.lua"));
    EXPECT_FALSE(Logged("missing.lua"));
    EXPECT_EQ(lua_gettop(script_.GetState()), 0);
}

TEST_F(ScriptCodeTest, CastAcceptsOnlyCompiledCode) {
    files_.Write("c.lua", "return 1");
    std::shared_ptr<TScriptCode> code = LoadScriptCode("c.lua", TString(), nullptr);
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->IsKindOf(TAsset::ClassId()));
    EXPECT_STREQ(code->GetClassName(), "TScriptCode");
    EXPECT_EQ(CastToScriptCode(code), code);
    // A plain TAsset is the base class and not null, so the cast has to look at the object's real
    // class.
    EXPECT_EQ(CastToScriptCode(std::make_shared<TAsset>()), nullptr);
    EXPECT_EQ(CastToScriptCode(nullptr), nullptr);
    // A name registered to something else is compiled afresh and registered again.
    auto other = std::make_shared<TAsset>();
    manager_.RegisterAsset("d.lua", other, false);
    files_.Write("d.lua", "return 2");
    std::shared_ptr<TScriptCode> fresh = LoadScriptCode("d.lua", TString(), nullptr);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(manager_.FindAsset("d.lua"), fresh);
}

}  // namespace
}  // namespace KS50
