#include "services/modules/dll_game_state.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/files/file_index.h"
#include "services/game_state/game_state.h"
#include "tests/services/support/running_platform.h"

namespace KS50 {
namespace {

namespace fs = std::filesystem;

// A scratch assets folder below the program's folder (the only place code loads from), with
// module files copied from the test fixtures, and a trace file the fixtures write to.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = std::string(KS50_TEST_BINARY_DIR) + "/modules_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        assets_ = pattern;
        trace_ = assets_ + "/trace.txt";
        setenv("KS50_MODULE_TRACE", trace_.c_str(), 1);
        TFileSystemRoots roots;
        roots.working = assets_.c_str();
        roots.assets = assets_.c_str();
        SetFileSystemRoots(roots);
    }
    void TearDown() override {
        unsetenv("KS50_MODULE_TRACE");
        ClearFileIndex();
        SetFileSystemRoots(TFileSystemRoots());
        std::error_code ignored;
        fs::remove_all(assets_, ignored);
    }

    // Copies a fixture library to a path below the assets folder and indexes the folder.
    void Install(const char* fixture, const std::string& relative) {
        const fs::path target = fs::path(assets_) / relative;
        fs::create_directories(target.parent_path());
        fs::copy_file(std::string(KS50_TEST_BINARY_DIR) + "/test_fixtures/" + fixture + ".so",
                      target, fs::copy_options::overwrite_existing);
        ClearFileIndex();
        IndexFolder(assets_.c_str(), "");
    }

    std::string Trace() const {
        std::ifstream in(trace_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string assets_;
    std::string trace_;
};

TEST_F(ModuleTest, AModuleFromTheAssetsFolderForwardsEveryOperation) {
    Install("module_full", "portal.lhmod");
    {
        TDllGameState module;
        ASSERT_TRUE(module.Load("portal.lhmod"));
        EXPECT_EQ(Trace(), "create\n");
        EXPECT_TRUE(module.OnStateChange("level", "2"));
        EXPECT_FALSE(module.OnStateChange("score", "2"));
        EXPECT_EQ(module.FilterState("secret", "x"), "filtered");
        EXPECT_EQ(module.FilterState("other", "x"), "x");
        const struct {
            const char* name;
            bool (TDllGameState::*query)();
        } queries[] = {
            {"restart", &TDllGameState::QueryRestartMode},
            {"menu", &TDllGameState::QueryJumpToMenu},
            {"mute", &TDllGameState::QueryMuteGame},
            {"pause", &TDllGameState::QueryPause},
        };
        for (const auto& q : queries) {
            EXPECT_FALSE((module.*q.query)()) << q.name;
            module.OnStateChange(q.name, "1");
            EXPECT_TRUE((module.*q.query)()) << q.name;
        }
    }
    EXPECT_EQ(Trace(), "create\ndestroy\n");
}

TEST_F(ModuleTest, RefusedPlacesAndBrokenModulesNeverCreate) {
    Install("module_full", "deeper/portal.lhmod");
    Install("module_no_destroy", "nodestroy.lhmod");
    Install("module_null", "null.lhmod");
    const struct {
        const char* name;
        bool created;  // whether CreateHandler may run
    } cases[] = {
        {"deeper/portal.lhmod", false},  // not at the top of the assets folder
        {"missing.lhmod", false},
        {"nodestroy.lhmod", false},  // lacks DestroyHandler: CreateHandler never called
        {"null.lhmod", false},       // CreateHandler gives null (traces nothing)
    };
    for (const auto& c : cases) {
        TDllGameState module;
        EXPECT_FALSE(module.Load(c.name)) << c.name;
        EXPECT_FALSE(module.HasModuleObject()) << c.name;
        // Without an object the handler answers as the base does.
        EXPECT_FALSE(module.OnStateChange("level", "1"));
        EXPECT_EQ(module.FilterState("secret", "x"), "x");
        EXPECT_FALSE(module.QueryPause());
    }
    EXPECT_EQ(Trace(), "");
}

TEST_F(ModuleTest, ModulesOutsideTheProgramsAssetsAreRefused) {
    Install("module_full", "portal.lhmod");
    // The same file reached through a prefix: user and working folders never provide code.
    SetFileSystemFolders(assets_.c_str(), "", "");
    for (const char* name : {"user:portal.lhmod", "::portal.lhmod"}) {
        TDllGameState viaPrefix;
        EXPECT_FALSE(viaPrefix.Load(name)) << name;
    }

    // An assets folder outside the program's folder.
    test::TTempFolder elsewhere;
    fs::copy_file(assets_ + "/portal.lhmod", elsewhere.File("portal.lhmod"));
    TFileSystemRoots roots = GetFileSystemRoots();
    roots.assets = elsewhere.Path().c_str();
    SetFileSystemRoots(roots);
    ClearFileIndex();
    IndexFolder(elsewhere.Path().c_str(), "");
    TDllGameState outside;
    EXPECT_FALSE(outside.Load("portal.lhmod"));
    EXPECT_EQ(Trace(), "");
}

TEST_F(ModuleTest, ARegisteredModuleTakesChangesFromLaterHandlers) {
    test::TRunningPlatform running;
    TFileSystemRoots roots = GetFileSystemRoots();
    roots.assets = assets_.c_str();
    SetFileSystemRoots(roots);
    Install("module_full", "first.lhmod");
    Install("module_full", "second.lhmod");
    ASSERT_TRUE(LoadModulePlugin("first.lhmod"));
    ASSERT_TRUE(LoadModulePlugin("second.lhmod"));
    EXPECT_FALSE(LoadModulePlugin("missing.lhmod"));
    EXPECT_EQ(GetGameStateHandlerCount(), 2);
    TGameState* state = TGameState::Get();
    ASSERT_NE(state, nullptr);
    state->SetValue("level", "3");  // the first module takes it
    state->SetValue("menu", "1");   // both see it: neither takes it
    EXPECT_EQ(state->GetValue("level"), "3");
    EXPECT_TRUE(state->QueryJumpToMenu());
    EXPECT_EQ(state->GetValue("secret"), "filtered");
    ReleaseGameState();
    EXPECT_EQ(Trace(), "create\ncreate\ndestroy\ndestroy\n");
}

}  // namespace
}  // namespace KS50
