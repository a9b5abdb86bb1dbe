// The demo application's sounds (assets/sounds, made by tools/make_demo_sounds) load and play on
// the device while it runs.
#include <gtest/gtest.h>

#include "core/sound/sound_manager.h"
#include "tests/platform/wiring/demo_app.h"
#include "tests/platform/wiring/run_fixture.h"

namespace wiring_test {
namespace {

struct TSoundsSeen {
    bool device = false;
    demo::TSoundsStarted started;
};

TSoundsSeen& Seen() {
    static TSoundsSeen seen;
    return seen;
}

// Looks once the sounds have been tried, however many frames their loads took, and asks by
// what the demo started rather than by what still plays: a click may end between two frames.
void LookAtTheSounds() {
    Seen().device = Seen().device || KS50::TSoundManager::GetDevice() != nullptr;
    const demo::TSoundsStarted started = demo::SoundsStarted();
    if (started.tried) {
        Seen().started = started;
        demo::EndDemo();
    }
}

using DemoSounds = FrameworkRun;

TEST_F(DemoSounds, TheHumAndTheClickPlay) {
    Seen() = TSoundsSeen();
    // The sounds load in the background and start at the first update after; the frame count
    // only ends a run whose sounds never come.
    EXPECT_EQ(demo::RunDemo("--multiple options=demoframes=100000", &LookAtTheSounds), 0);
    EXPECT_TRUE(Seen().device);
    EXPECT_TRUE(Seen().started.tried);
    EXPECT_EQ(Seen().started.clicks, 1);
    EXPECT_TRUE(Seen().started.humPlaying);
    EXPECT_EQ(LogCount("TSound Loader"), 0u);
    EXPECT_EQ(LogCount("OGG file could not be opened"), 0u);
}

}  // namespace
}  // namespace wiring_test
