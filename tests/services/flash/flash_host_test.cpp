/*
 * Runs the Flash host against a fake control and fake cursor, mouse and string-table services, so
 * that its decisions can be checked on a system without Flash. The host gets its control from the
 * factory installed in SetUp and its services as plain function pointers; the fakes keep what they
 * were told in globals that SetUp resets for each test. A started movie hides the cursor and may
 * hold the mouse buttons, and stopping or destroying the host undoes that. Movies are looked up
 * from the current folder, so the fixture moves the process into a temporary one.
 */
#include "services/flash/flash_host.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/settings/settings.h"
#include "core/text/string_table.h"
#include "tests/port/support/temp_folder.h"

namespace KS50 {
namespace {

// What the fake control was told, and what it answers.
struct ControlLog {
    // The major version sits above the low 16 bits, so this is version 9.
    int version = 9 << 16;
    // A marker that tells a host which passed no variables from one which passed an empty text.
    std::string flashVars = "<none>";
    std::string movie;
    bool loop = false;
    std::map<std::string, std::string> variables;
    bool alive = false;
};
// Outlives the control, so a test can still read it after the host has destroyed the control.
ControlLog gControl;

class FakeControl : public port::flash::FlashControl {
public:
    // A flag and not a count: with two controls at once, the end of either would clear it.
    FakeControl() { gControl.alive = true; }
    ~FakeControl() override { gControl.alive = false; }
    bool GetVersion(int* version) override {
        *version = gControl.version;
        return true;
    }
    bool PutFlashVars(const std::string& text) override {
        gControl.flashVars = text;
        return true;
    }
    bool PutLoop(bool loop) override {
        gControl.loop = loop;
        return true;
    }
    bool PutMovie(const std::string& path) override {
        gControl.movie = path;
        return true;
    }
    bool GetPlaying(bool* playing) override {
        *playing = true;
        return true;
    }
    bool SetVariable(const std::string& name, const std::string& value) override {
        gControl.variables[name] = value;
        return true;
    }
    bool GetVariable(const std::string& name, std::string* value) override {
        auto found = gControl.variables.find(name);
        // A name never set fails, which the host has to turn into the caller's default.
        if (found == gControl.variables.end()) {
            return false;
        }
        *value = found->second;
        return true;
    }
};

bool gCursor = true;
bool gIgnoreButtons = false;
TStringTable gTable;

void ShowCursor(bool show) {
    gCursor = show;
}
bool CursorVisible() {
    return gCursor;
}
void IgnoreButtons(bool ignore) {
    gIgnoreButtons = ignore;
}
const TStringTable* Table() {
    return &gTable;
}

void LoadTable(std::initializer_list<std::pair<const char*, const char*>> rows) {
    // Rows go in unescaped. The parser takes the bare ampersand of A & B, but an opening angle
    // bracket in a value would be read as markup.
    std::string xml = "<Workbook><Table>";
    for (const auto& row : rows) {
        xml += std::string("<Row><Cell><Data>") + row.first + "</Data></Cell><Cell><Data>" +
               row.second + "</Data></Cell></Row>";
    }
    xml += "</Table></Workbook>";
    gTable.Clear();
    gTable.ParseMemory(xml.data(), xml.size(), "flash.xml");
}

class FlashHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        gControl = ControlLog();
        gCursor = true;
        gIgnoreButtons = false;
        TSettings::Clear();
        LoadTable({{"FLASH_musicvolume", "80"}, {"FLASH_sfxvolume", "100"}});
        TFlashHostServices services;
        services.showCursor = ShowCursor;
        services.isCursorVisible = CursorVisible;
        services.ignoreMouseButtons = IgnoreButtons;
        services.stringTable = Table;
        SetFlashHostServices(services);
        SetFlashControlFactory(
            [](const port::flash::MovieArea&, bool) { return std::make_unique<FakeControl>(); });
        char cwd[4096];
        oldFolder_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
        // Comes before the files are made, since their paths are relative to the current folder.
        ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
        std::filesystem::create_directory("assets");
        std::ofstream("assets/intro.swf") << "swf";
        std::ofstream("loose.swf") << "swf";
    }
    void TearDown() override {
        // Leaves the temporary folder while it still exists; folder_ is destroyed after TearDown.
        EXPECT_EQ(chdir(oldFolder_.c_str()), 0);
        SetFlashControlFactory(nullptr);
        SetFlashHostServices(TFlashHostServices());
        TSettings::Clear();
    }
    port_test::TempFolder folder_;
    std::string oldFolder_;
};

// The FLASH_ prefix is cut off, while flash01_02 keeps its whole name; the rows named other and
// menu are left out. Values are percent-encoded, so the ampersand in A & B becomes %26 and cannot
// pass for the separator between two pairs.
TEST_F(FlashHostTest, FlashVarsCarryTheFlashStrings) {
    EXPECT_EQ(BuildFlashVars(gTable), "musicvolume=80&sfxvolume=100");
    LoadTable({{"FLASH_title", "A & B"}, {"other", "x"}});
    EXPECT_EQ(BuildFlashVars(gTable), "title=A%20%26%20B");
    LoadTable({{"flash01_02", "v"}, {"menu", "x"}});
    EXPECT_EQ(BuildFlashVars(gTable), "flash01_02=v");
    gTable.Clear();
    EXPECT_EQ(BuildFlashVars(gTable), "");
}

TEST_F(FlashHostTest, NoControlOnThisSystemMeansNoMovie) {
    SetFlashControlFactory(nullptr);
    EXPECT_FALSE(IsFlashInstalled());
    TFlashHost host("intro.swf");
    EXPECT_FALSE(host.Start(false, true, false));
    EXPECT_FALSE(host.IsPlaying());
    EXPECT_EQ(host.GetVariable("x", "fallback"), "fallback");
    EXPECT_TRUE(gCursor);
}

// Version 5 is too old when variables are passed and enough when they are not. A configured 9
// turns version 8 away, but a configured 2 does not let version 3 in, so the setting can raise the
// minimum but not lower it that far.
TEST_F(FlashHostTest, MinimumMajorVersion) {
    const struct {
        int major;
        bool flashVars;
        const char* configured;
        bool started;
    } cases[] = {
        {5, true, "", false}, {5, false, "", true},   {8, false, "9", false},
        {9, true, "9", true}, {3, false, "2", false},
    };
    for (const auto& c : cases) {
        // The low half is filled to show that it does not count: 5 gives 0x51234, whose major
        // version is still 5.
        gControl.version = c.major << 16 | 0x1234;
        TSettings::Set("flashmajorversion", c.configured);
        // Destroyed at the end of each round, which shows the cursor again; a refused row that
        // follows a started one depends on it.
        TFlashHost host("intro.swf");
        EXPECT_EQ(host.Start(false, c.flashVars, false), c.started) << c.major << c.configured;
        EXPECT_EQ(gControl.alive, c.started);
        EXPECT_EQ(gCursor, !c.started);  // hidden while the movie shows
    }
}

TEST_F(FlashHostTest, MovieIsFoundUnderAssetsThenByItsOwnName) {
    const std::string root = std::filesystem::current_path().string();
    EXPECT_EQ(FindMoviePath("intro.swf"), (root + "/assets/intro.swf").c_str());
    EXPECT_EQ(FindMoviePath("loose.swf"), (root + "/loose.swf").c_str());
    // From assets, ../loose.swf would lead to a file that exists, so it is refused for climbing
    // out and not for being missing.
    for (const char* refused : {"missing.swf", "../loose.swf", "/etc/hostname", ""}) {
        EXPECT_EQ(FindMoviePath(refused), "") << refused;
    }
    TFlashHost host("intro.swf");
    // The arguments are, in order: loop the movie, pass the variables, hold the mouse buttons.
    ASSERT_TRUE(host.Start(true, true, false));
    EXPECT_EQ(gControl.movie, root + "/assets/intro.swf");
    EXPECT_EQ(gControl.flashVars, "musicvolume=80&sfxvolume=100");
    EXPECT_TRUE(gControl.loop);
    EXPECT_TRUE(host.IsPlaying());
    TFlashHost missing("missing.swf");
    EXPECT_FALSE(missing.Start(false, false, false));
}

TEST_F(FlashHostTest, VariablesAndUndefined) {
    TFlashHost host("intro.swf");
    ASSERT_TRUE(host.Start(false, false, false));
    EXPECT_EQ(gControl.flashVars, "<none>");
    host.SetVariable("score", "12");
    EXPECT_EQ(host.GetVariable("score", "d"), "12");
    // The control does hold this variable; the host reads the text undefined as no value and gives
    // the default.
    host.SetVariable("gone", "undefined");
    EXPECT_EQ(host.GetVariable("gone", "d"), "d");
    EXPECT_EQ(host.GetVariable("never", "d"), "d");
}

TEST_F(FlashHostTest, InteractiveMovieHoldsMouseButtonsUntilStop) {
    TFlashHost host("intro.swf");
    ASSERT_TRUE(host.Start(false, false, true));
    EXPECT_TRUE(gIgnoreButtons);
    host.Stop();
    EXPECT_FALSE(gIgnoreButtons);
    EXPECT_FALSE(gControl.alive);
    EXPECT_TRUE(gCursor);
    host.Stop();  // again: nothing left to release
}

TEST_F(FlashHostTest, BrokenDisplayRefusesMovies) {
    // The control is version 9 and the movie exists, so this setting alone causes the refusal.
    TSettings::Set("dxbroken", "1");
    TFlashHost host("intro.swf");
    EXPECT_FALSE(host.Start(false, false, false));
    EXPECT_FALSE(gControl.alive);
}

}  // namespace
}  // namespace KS50
