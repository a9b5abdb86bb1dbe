// A run through the framework's main entry that an input script plays: its events reach the
// windows by the desktop's road at the frames it names, its capture lands in the player's
// folder, and its quit ends the run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/image/image_files.h"
#include "core/input/event.h"
#include "core/render/color.h"
#include "core/render/renderer.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "platform/framework_main.h"
#include "platform/platform.h"
#include "port/input/input_script.h"
#include "tests/platform/app/window_run_support.h"
#include "tests/platform/wiring/run_fixture.h"
#include "tests/port/support/temp_folder.h"

namespace scripted_run_test {
namespace {

using namespace KS50;

// Written by the callbacks and the panel during the run and read by the test once FrameworkMain
// has returned. framesAtClose stays -1 until a close event arrives, so a run that ended without
// one can be told apart.
struct TRunNotes {
    std::vector<std::string> hooks;
    int frames = 0;
    int framesAtClose = -1;
};

// Init, Event and Draw are plain functions with no context argument, so what they share with the
// test lives in one static object.
TRunNotes& Notes() {
    static TRunNotes notes;
    return notes;
}

// Fills its rectangle with one colour and notes the presses that reach it, with the frame.
class TPanel : public TWindow {
public:
    // The rectangle spans 100 to 300 both ways. The script's click at 150,160 less this position
    // gives the 50,60 that the test expects in the hooks.
    TPanel() {
        SetName("target");
        SetPosition(100, 100);
        SetSize(200, 200);
    }
    void Draw() override {
        TRenderer::Get()->FillRect(GetLocalRect(), TColor(0.2f, 0.6f, 0.4f, 1), nullptr);
    }
    bool OnMouseDown(const TPoint& p) override { return Note("down", p); }
    bool OnMouseUp(const TPoint& p) override { return Note("up", p); }

private:
    // The frame written here is the number of frames already drawn, because Draw counts a frame
    // only after drawing it. A press handled between the third and fourth draw therefore reads
    // "after frame 3".
    bool Note(const char* hook, const TPoint& p) {
        Notes().hooks.push_back(std::string(hook) + " " + std::to_string(p.x) + "," +
                                std::to_string(p.y) + " after frame " +
                                std::to_string(Notes().frames));
        return true;
    }
};

bool Init(const char* /*commandLine*/) {
    // The captured picture is expected to have exactly this size.
    TPlatform::Get()->SetDisplayMode(1024, 768, false, false, 0);
    TWindowManager* manager = TPlatform::Get()->GetWindowManager();
    auto* dialog = new TModalWindow;
    manager->PushModal(dialog);
    dialog->AdoptChild(new TPanel, false);
    return true;
}

bool Event(TEvent& event) {
    // Only the first close is noted, so a later one cannot overwrite the frame at which the
    // script's quit arrived.
    if (event.kind == kEventClose && Notes().framesAtClose < 0) {
        Notes().framesAtClose = Notes().frames;
    }
    return window_run_support::Event(event);
}

void Draw() {
    TWindowManager::Get()->Draw();
    ++Notes().frames;
}

// Returns the first match at any depth, or an empty path. Passing the error code makes a folder
// that cannot be opened look like an empty one instead of throwing.
std::filesystem::path FindFile(const std::string& folder, const std::string& name) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.path().filename() == name) {
            return entry.path();
        }
    }
    return {};
}

using ScriptedRun = wiring_test::FrameworkRun;

TEST_F(ScriptedRun, TheScriptClicksCapturesAndQuits) {
    // The notes are static and would otherwise keep the hooks and counts of an earlier run in the
    // same process.
    Notes() = TRunNotes();
    port_test::TempFolder folder;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before the framework reads it. The "wave" line is unknown on purpose: the capture and
    // quit after it must still happen.
    std::ofstream(folder / "play.txt") << "3 motion 150 160\n"
                                          "3 down left 150 160\n"
                                          "4 up left 150 160\n"
                                          "4 wave hello\n"
                                          "6 capture panel\n"
                                          "8 quit\n";
    setenv(port::InputScript::kVariable, (folder / "play.txt").c_str(), 1);
    const int code =
        FrameworkMain(nullptr, nullptr, "--multiple options=quitafterframe=200", 1, &Init, &Event,
                      &Draw, &window_run_support::Update, nullptr, false);
    // Cleared so that a later run in this process does not play the script too.
    unsetenv(port::InputScript::kVariable);
    EXPECT_EQ(code, 0);

    // Frame 3's events are handled by frame 4's frame move, before frame 4 is drawn.
    EXPECT_EQ(Notes().hooks,
              (std::vector<std::string>{"down 50,60 after frame 3", "up 50,60 after frame 4"}));
    EXPECT_EQ(Notes().framesAtClose, 8);
    // Far below the 200 given on the command line, so the script's quit ended the run and not that
    // option.
    EXPECT_LT(Notes().frames, 20);
    EXPECT_EQ(LogCount("play.txt:4: unknown action 'wave' (line skipped): 4 wave hello"), 1u);

    const std::filesystem::path picture = FindFile(getenv("XDG_DATA_HOME"), "panel.png");
    ASSERT_FALSE(picture.empty());
    // Points "user:" at the folder where the picture was found, so that the loader can open it by
    // that name; the last line of the test resets it.
    SetFileSystemFolders(picture.parent_path().c_str(), "", "");
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    ASSERT_TRUE(LoadPngImage("user:panel.png", &pixels, &width, &height, &hasAlpha));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    // The loader gives blue, green, red, alpha, four bytes a pixel, rows from the top. Pixel
    // 200,200 starts at byte (200 * 1024 + 200) * 4 = 820000, and the result is packed as
    // 0xAARRGGBB.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
        return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    };
    // The panel's colour inside it (0.2, 0.6, 0.4 of 255, rounded either way), black outside.
    const uint32_t inside = pixel(200, 200);
    EXPECT_NEAR(int((inside >> 16) & 0xFF), 51, 1);
    EXPECT_NEAR(int((inside >> 8) & 0xFF), 153, 1);
    EXPECT_NEAR(int(inside & 0xFF), 102, 1);
    EXPECT_EQ(inside >> 24, 0xFFu);
    EXPECT_EQ(pixel(600, 600), 0xFF000000u);
    FreePngPixels(pixels);
    SetFileSystemFolders("", "", "");
}

}  // namespace
}  // namespace scripted_run_test
