/*
 * Starts an application object over a record built from a command line and checks its effects from
 * outside: the services it publishes, the settings it writes, and its random numbers, clock,
 * tasks, cursor, sound and web-page opening. Tests on the PlatformTest fixture build the object
 * with Start, and TearDown destroys it and empties the settings store. A setting that start-up
 * must find is therefore written before Start. The object is reached through a static getter, so a
 * test needing several start-ups resets platform_ between them. The last tests call free functions
 * and make no application object.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

#include "core/assets/loader.h"
#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/sound/sound_manager.h"
#include "core/model3d/silhouette.h"
#include "core/time/app_time.h"
#include "core/settings/settings.h"
#include "core/text/string_table.h"
#include "core/thread/task.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "platform/device_host.h"
#include "platform/platform_data.h"
#include "port/time/clock.h"
#include "port/window/video.h"
#include "port/window/window.h"
#include "tests/core/prefs/temp_folder.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/port/window/headless.h"

namespace KS50 {
namespace {

// An application object over a record made for the test, with every folder in a scratch
// folder so that nothing of the machine's own data is read.
class PlatformTest : public ::testing::Test {
protected:
    // The application goes first, while the settings store is still filled; the store is static
    // and would otherwise carry a value such as the game name "Tide Pool" into the next test.
    void TearDown() override {
        platform_.reset();
        TSettings::Clear();
    }

    // The new object is built before the assignment releases an old one, so a second Start without
    // platform_.reset() would have two alive at once. The returned reference is dead after that
    // reset.
    TPlatform& Start(const char* commandLine = "game") {
        platform_ = std::make_unique<TPlatform>(
            CreatePlatformData(nullptr, nullptr, commandLine, 0, /*allowMultiple=*/true));
        return *platform_;
    }

    // Declared before platform_, so the scratch folder exists before any start-up and is removed
    // after the application is gone.
    test::TScratchAssets assets_;
    // Empty until Start runs; tests reset it themselves to look at what shutdown leaves behind.
    std::unique_ptr<TPlatform> platform_;
};

TEST_F(PlatformTest, IsTheOneApplicationObjectWhileItLives) {
    // Also fails if an earlier test left an application object behind.
    EXPECT_EQ(TPlatform::Get(), nullptr);
    TPlatform& platform = Start();
    EXPECT_EQ(TPlatform::Get(), &platform);
    EXPECT_EQ(TPlatformServices::Get(), &platform);
    ASSERT_NE(platform.GetWindowManager(), nullptr);
    EXPECT_EQ(TWindowManager::Get(), platform.GetWindowManager());
    TWindowScript* script = platform.GetWindowManager()->GetScript();
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(platform.GetTaskList()->Contains(script));
    EXPECT_EQ(platform.GetMouseMode(), 0);
    // From here platform and script dangle, so the checks below ask nothing but the static
    // getters.
    platform_.reset();
    EXPECT_EQ(TPlatform::Get(), nullptr);
    EXPECT_EQ(TPlatformServices::Get(), nullptr);
    EXPECT_EQ(TWindowManager::Get(), nullptr);
}

// The buffers are reached through static functions and belong to no silhouette object, so it is
// the application's shutdown that has to free them.
TEST_F(PlatformTest, ShutdownFreesTheSilhouettesSharedBuffers) {
    Start();
    TSilhouette::GrowScratch(1000);
    // Without a buffer of some size first, the zero after shutdown would prove nothing. Growth may
    // round up, hence "at least".
    ASSERT_GE(TSilhouette::ScratchCapacity(), 1000);
    platform_.reset();
    EXPECT_EQ(TSilhouette::ScratchCapacity(), 0);
    EXPECT_EQ(TSilhouette::Scratch(), nullptr);
    EXPECT_EQ(TSilhouette::OutlineCapacity(), 0);
}

TEST_F(PlatformTest, StartUpWritesItsSettingsOverTheFile) {
    const struct {
        const char* commandLine;
        const char* downloadUrl;  // null: not set
        const char* stringTest;
    } cases[] = {
        {"game -url=http://example.com/get --other", "http://example.com/get", ""},
        {"game --stringtest -url=", "", "1"},
        {"game", nullptr, ""},
    };
    for (const auto& c : cases) {
        // A wrong value set beforehand shows that start-up replaces it: "1" must become 536870912,
        // which is 512 * 1024 * 1024.
        TSettings::Set("memorymax", "1");
        Start(c.commandLine);
        EXPECT_EQ(TSettings::Get("memorymax", ""), "536870912") << c.commandLine;
        EXPECT_EQ(TSettings::Get("virtualvram", ""), "54525952") << c.commandLine;
        // The default "(none)" separates a setting that is missing from one that is empty: "-url="
        // stores an empty address, while no -url at all stores nothing. In the first row the value
        // ends at the space, before "--other".
        EXPECT_EQ(TSettings::Get("downloadurl", "(none)"),
                  c.downloadUrl != nullptr ? c.downloadUrl : "(none)")
            << c.commandLine;
        // With "" as the default, a missing setting and an empty one look the same here; either
        // will do.
        EXPECT_EQ(TSettings::Get("stringtest", ""), c.stringTest) << c.commandLine;
        EXPECT_EQ(TSettings::Get("gamename", ""), platform_->GetPlatformData()->GetGameName());
        platform_.reset();
        // Without this the address from the first row would still be there in the third, which
        // expects none.
        TSettings::Clear();
    }
}

TEST_F(PlatformTest, ALoadedStringTableTurnsOnLabelTranslation) {
    // The round without the file has to come first, because strings.xml stays in the scratch
    // folder once written.
    for (bool withStrings : {false, true}) {
        if (withStrings) {
            assets_.Write("strings.xml",
                          "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table><Row>"
                          "<Cell><Data>HELLO</Data></Cell><Cell><Data>Hi</Data></Cell>"
                          "</Row></Table></Worksheet></Workbook>\n");
        }
        TPlatform& platform = Start();
        EXPECT_EQ(platform.GetWindowManager()->GetScript()->GetTranslateLabels(), withStrings);
        // The first cell of the row is the key and the second its text; a key that is not found
        // reads as "#####".
        EXPECT_EQ(platform.GetStringTable()->GetString("HELLO"), withStrings ? "Hi" : "#####");
        platform_.reset();
    }
}

// Both bounds can be drawn, so a range of 1 to 6 has six outcomes and equal bounds leave just one.
TEST_F(PlatformTest, RandomRangeStaysInsideItsBoundsWithEqualChances) {
    TPlatform& platform = Start();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(platform.RandomRange(5, 5), 5);
    }
    int counts[6] = {};
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        const int value = platform.RandomRange(1, 6);
        // These two must be ASSERTs: they leave the test before a value outside 1 to 6 could index
        // past the six counters.
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 6);
        ++counts[value - 1];
    }
    for (int count : counts) {
        // 60000 draws give each value a share of 10000, and the tolerance is 1000. The standard
        // deviation of a fair count is about 91, so chance alone will not fail this.
        EXPECT_NEAR(count, draws / 6, draws / 60);  // within 10% of a fair share
    }
    // The widest range must not overflow on the way.
    for (int i = 0; i < 100; ++i) {
        // The span from INT_MIN to INT_MAX holds 2^32 values, one more than a 32-bit unsigned
        // number can store. Every int is a valid result, so nothing is compared; the call just has
        // to survive.
        platform.RandomRange(INT_MIN, INT_MAX);
    }
}

TEST_F(PlatformTest, RandomFloatStaysBelowOne) {
    TPlatform& platform = Start();
    float largest = 0.0f;
    for (int i = 0; i < 200000; ++i) {
        const float value = platform.RandomFloat();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        largest = std::max(largest, value);
    }
    // Guards against a generator stuck in a small part of the range, which the bounds above would
    // let through. With 200000 even draws, missing the top hundredth is practically impossible.
    EXPECT_GT(largest, 0.99f);
}

TEST_F(PlatformTest, ScriptRandomFunctionsUseTheApplicationObject) {
    TPlatform& platform = Start();
    TWindowScript* script = platform.GetWindowManager()->GetScript();
    // Equal bounds make the script's r predictable, so it can be compared exactly; f can just be
    // checked against its range. Both come back as Lua globals.
    script->DoLuaString("r = RandRange(3, 3); f = RandFloat()");
    EXPECT_EQ(script->GetGlobalNumber("r"), 3);
    const double f = script->GetGlobalNumber("f");
    EXPECT_GE(f, 0.0);
    EXPECT_LT(f, 1.0);
}

TEST_F(PlatformTest, ClipboardCarriesUtf8Text) {
    port::VideoSystem video;
    if (!video.IsReady()) {
        GTEST_SKIP() << "no video: " << video.Error();
    }
    TPlatform& platform = Start();
    // Holds a two-byte and a three-byte character, so a copy that treats the text as single-byte
    // characters would show. The spaces after \xa9 and \x93 also end those escapes.
    const TString text = "caf\xc3\xa9 \xe2\x9c\x93 line";
    if (!platform.SetClipboardText(text)) {
        GTEST_SKIP() << "the video driver keeps no clipboard";
    }
    EXPECT_EQ(platform.GetClipboardText(), text);
}

TEST_F(PlatformTest, PostQuitEndsTheLoopWithItsExitCode) {
    TPlatform& platform = Start();
    // This host is never stored in the record, yet it sees the quit and its code.
    TDeviceHost host;
    platform.PostQuit(7);
    EXPECT_TRUE(host.IsQuitPending());
    EXPECT_EQ(host.GetExitCode(), 7);
    EXPECT_FALSE(platform.IsDeviceReady());  // no device yet
}

// Records the phases its list stepped it in.
class PhaseTask : public TTask {
public:
    // The vector is borrowed and must outlive the task's last step.
    explicit PhaseTask(std::vector<int>* phases) : phases_(phases) {}
    // Execute is not told the phase, so it is kept here for the Execute that follows.
    bool IsReady(int phase) override {
        phase_ = phase;
        return true;
    }
    bool Execute() override {
        phases_->push_back(phase_);
        return true;
    }

private:
    std::vector<int>* phases_;
    // Would show up in the recorded phases if Execute ran without IsReady before it.
    int phase_ = -1;
};

TEST_F(PlatformTest, TasksRunThroughTheWindowManagerAndCanBeTakenBack) {
    TPlatform& platform = Start();
    std::vector<int> phases;
    auto task = std::make_unique<PhaseTask>(&phases);
    // Kept because the move below empties task; the address is what RemoveTask looks for.
    TTask* raw = task.get();
    EXPECT_TRUE(platform.AddTask(std::move(task)));
    EXPECT_FALSE(platform.AddTask(nullptr));
    EXPECT_TRUE(platform.GetWindowManager()->Update());
    EXPECT_EQ(phases, std::vector<int>{0});
    // Ownership comes back to the test. The task then dies with the test body and not in TearDown,
    // by which time the vector it points to is gone.
    std::unique_ptr<TTask> back = platform.RemoveTask(raw);
    EXPECT_EQ(back.get(), raw);
    // The object is still alive in back, so raw is a valid pointer that is simply no longer in the
    // list.
    EXPECT_EQ(platform.RemoveTask(raw), nullptr);
}

TEST_F(PlatformTest, DisplayModeMakesTheRootScreenOnceAndSizesIt) {
    // Has to come before SetDisplayMode, which is where the window is made.
    port_test::UseHeadlessVideo();
    TPlatform& platform = Start();
    platform.GetPlatformData()->deviceHost = std::make_unique<TDeviceHost>();
    ASSERT_NE(TLoader::Get(), nullptr);  // made by start-up
    // Cleared first, so that finding it set afterwards proves that SetDisplayMode did it. That is
    // checked before the skip, as it must hold even where no device could be made.
    TLoader::Get()->SetDeviceReset(false);
    platform.SetDisplayMode(1024, 768, false, false, 0);
    EXPECT_TRUE(TLoader::Get()->IsDeviceReset());
    if (!platform.IsDeviceReady()) {
        GTEST_SKIP() << "no graphics device on this machine";
    }
    TWindowManager* windows = platform.GetWindowManager();
    TWindow* root = windows->GetRootWindow();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsKindOf(TScreen::ClassId()));
    EXPECT_EQ(root->GetWidth(), 1024);
    EXPECT_EQ(root->GetHeight(), 768);
    platform.SetDisplayMode(800, 600, false, false, 0);
    // The same pointer, with a new size: a second mode change resizes the root and does not
    // replace it, so pointers to it stay good.
    EXPECT_EQ(windows->GetRootWindow(), root);
    EXPECT_EQ(root->GetWidth(), 800);
    EXPECT_EQ(root->GetHeight(), 600);

    // The pointer follows the record's visibility, also when its picture changes.
    port::Window* window = TDeviceHost::Get()->GetWindow();
    platform.ShowCursor(false);
    EXPECT_FALSE(window->IsCursorVisible());
    platform.SetCursor(nullptr, 0, 0);
    EXPECT_FALSE(window->IsCursorVisible());
    platform.ShowCursor(true);
    EXPECT_TRUE(window->IsCursorVisible());
}

TEST_F(PlatformTest, FormatLocalTimeGrowsItsBufferAndRefusesNothing) {
    TPlatform& platform = Start();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(platform.FormatLocalTime("%Y").ToInt(), local.tm_year + 1900);
    const TString longFormat =
        "%Y-%m-%d and then a long tail of plain text that does not fit fifty characters";
    // The date takes 10 characters and the tail 70, so the full result is 80; a result cut at
    // fifty would fail.
    EXPECT_GT(platform.FormatLocalTime(longFormat).ByteLength(), 70);
    // strftime returns 0 both when the buffer is too small and when the result is empty, so a loop
    // that grows the buffer on 0 would never end with this format.
    EXPECT_EQ(platform.FormatLocalTime(""), "");
}

// The program's time is read between two readings of the tick it counts on, so each upper
// bound is the time that really passed, however long a loaded machine takes between the calls.
TEST_F(PlatformTest, TimeCountsFromStartUpWithTheAdjustmentAndFeedsTheAppTimer) {
    // Read before Start, so it is no later than the record's own start, and "now minus made" is an
    // upper bound for the program's time.
    const uint32_t made = port::SystemMilliseconds();
    TPlatform& platform = Start();
    const uint32_t before = platform.GetTime();
    EXPECT_LE(before, port::SystemMilliseconds() - made);  // from the record's start, not boot
    platform.GetPlatformData()->timeAdjustment = 100000;
    const uint32_t after = platform.GetTime();
    const uint32_t adjusted = port::SystemMilliseconds();
    // If 3 ms pass between the two readings the difference is 100003: the adjustment is added in
    // full, and the real time comes on top.
    EXPECT_GE(after - before, 100000u);
    EXPECT_LE(after - before, 100000u + (adjusted - made));
    EXPECT_GE(uint32_t(GetAppTime()), after);
    platform.Sleep(20);
    EXPECT_GE(platform.GetTime() - after, 20u);

    // Time spent waiting for a hosting page does not count.
    TPlatformHooks hooks;
    // The wait is subtracted from the program's time. The adjustment of 100000 still applies, so
    // the result stays above zero.
    hooks.portalWaitTime = [] { return 60000; };
    TPlatform::SetHooks(hooks);
    const uint32_t hooked = port::SystemMilliseconds();
    const uint32_t waited = platform.GetTime();
    // The hooks are static and would outlive this test. Taking them away makes the time jump
    // forward by the 60000 ms that were held back, and gap measures that jump.
    TPlatform::SetHooks(TPlatformHooks());
    const uint32_t gap = platform.GetTime() - waited;
    const uint32_t unhooked = port::SystemMilliseconds();
    EXPECT_GE(gap, 60000u);
    EXPECT_LE(gap, 60000u + (unhooked - hooked));
}

TEST_F(PlatformTest, InactiveWindowPausesTheSound) {
    TPlatform& platform = Start();
    TSoundManager sound;
    EXPECT_TRUE(platform.InitSound());
    TPlatformData* record = platform.GetPlatformData();
    record->SetActive(false);
    EXPECT_TRUE(sound.GetSystemPause());
    record->SetActive(true);
    EXPECT_FALSE(sound.GetSystemPause());
    record->SetDevicePause(true);
    // The window is active again by now, so this pause comes from the device alone.
    EXPECT_TRUE(sound.GetSystemPause());
    record->SetDevicePause(false);
}

TEST_F(PlatformTest, StartUpLogsTheGameAndVersion) {
    // Capturing starts before Start because the line is written during start-up.
    test::TLogCapture log;
    TSettings::Set("gamename", "Tide Pool");
    TPlatform& platform = Start();
    // Unlike memorymax, a game name that is already set is kept.
    EXPECT_EQ(TSettings::Get("gamename", ""), "Tide Pool");
    EXPECT_EQ(TSettings::Get("buildtag", ""), platform.GetPlatformData()->internalName);
    EXPECT_NE(log.Text().find("Tide Pool, version ."), std::string::npos) << log.Text();
}

// The first line of a file the opener writes, however long a loaded machine takes to start
// it (an opener that never runs shows as the test's time-out).
std::string WaitForFile(const std::string& path) {
    // Opens the file anew in every round, since it may not exist yet.
    for (;;) {
        std::ifstream in(path);
        std::string text;
        // The shell creates the file before printf writes to it, so an existing but empty file
        // means "not yet"; getline fails on it and the wait goes on.
        if (in && std::getline(in, text)) {
            return text;
        }
        usleep(10000);
    }
}

TEST_F(PlatformTest, HostedRunOpensWebPagesWithTheHostsOpenerAndOnlyWebPages) {
    test::TTempFolder scratch;
    const std::string opener = scratch.File("opener.sh");
    const std::string out = scratch.File("opened.txt");
    // Appends its first argument as one line, so an address that should have been refused would
    // end up in the same file.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << out << "'\n";
    chmod(opener.c_str(), 0700);
    // The opener's path ends at the space; " -other" must not become part of it.
    TPlatform& platform = Start(("game -host=" + opener + " -other").c_str());
    platform.GetPlatformData()->hosted = true;

    platform.OpenUrl("file:///etc/passwd");
    platform.OpenUrl("javascript:alert(1)");
    // The space and the semicolon would split the address if a shell parsed it; it has to arrive
    // whole as one argument.
    platform.OpenUrl("https://example.com/a?b=c d;e");
    EXPECT_EQ(WaitForFile(out), "https://example.com/a?b=c d;e");
}

// Posting is disabled by -1 or by a day later than today; the same day no longer counts. Text that
// is not a number, a missing attribute and unreadable XML leave posting on. The element must be a
// direct child of the root but need not be the first.
TEST(PostMetrics, UntilDecidesWhetherPostingIsDisabled) {
    const int today = 20261212;
    const struct {
        const char* xml;
        bool disabled;
    } cases[] = {
        {"<r><disablepostmetrics until=\"-1\"/></r>", true},
        {"<r><disablepostmetrics until=\"0\"/></r>", false},
        {"<r><disablepostmetrics until=\"20261211\"/></r>", false},
        {"<r><disablepostmetrics until=\"20261212\"/></r>", false},
        {"<r><disablepostmetrics until=\"20261213\"/></r>", true},
        {"<r><disablepostmetrics until=\"soon\"/></r>", false},
        {"<r><disablepostmetrics/></r>", false},
        {"<r><other/><disablepostmetrics until=\"-1\"/></r>", true},
        {"<r><inner><disablepostmetrics until=\"-1\"/></inner></r>", false},
        {"<r/>", false},
        {"not xml", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPostMetricsDisabledBy(c.xml, today), c.disabled) << c.xml;
    }
}

TEST(PostMetrics, ReadsTheUsersPostSettingsFile) {
    test::TScratchAssets user;
    SetFileSystemFolders(user.Path().c_str(), "", "");
    // The folder is still empty: no file means posting is not disabled.
    EXPECT_FALSE(IsPostMetricsDisabled());
    std::ofstream(user.File("postsettings.xml")) << "<r><disablepostmetrics until=\"-1\"/></r>";
    // Must notice the file written since the first call, so the earlier answer may not be
    // remembered.
    EXPECT_TRUE(IsPostMetricsDisabled());
}

TEST(SystemCursor, RegistersAThirtyTwoPixelPictureUnlessOneExists) {
    test::TScratchAssets assets;
    RegisterSystemCursorImage();
    ASSERT_TRUE(FileExists("__systemcursor__.png"));

    std::vector<unsigned char> bytes(4096);
    TFile* file = FileOpen("__systemcursor__.png", 0);
    ASSERT_NE(file, nullptr);
    // Cut to the bytes really read, so that libpng is not handed the unused rest of the buffer.
    bytes.resize(size_t(FileRead(file, bytes.data(), int(bytes.size()))));
    FileClose(file);
    png_image image{};
    // libpng's simplified reader wants the version set and the other fields zero before it begins.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.height, 32u);
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it: 32 * 32 * 4 = 4096 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels[3], 255);                     // the tip is opaque
    // Pixel 31 * 32 + 31 = 1023 is the last one, and its alpha is byte 4095, the end of the
    // buffer.
    EXPECT_EQ(pixels[(31 * 32 + 31) * 4 + 3], 0);  // the far corner is clear

    // A game's own picture is kept.
    assets.Write("__systemcursor__.png", "mine");
    RegisterSystemCursorImage();
    file = FileOpen("__systemcursor__.png", 0);
    ASSERT_NE(file, nullptr);
    char text[8] = {};
    // Eight bytes are asked for and four come back, the length of "mine"; a generated picture
    // would have filled all eight.
    EXPECT_EQ(FileRead(file, text, 8), 4);
    FileClose(file);
}

}  // namespace
}  // namespace KS50
