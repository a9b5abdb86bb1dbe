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
    size_t voices = 0;
};

TSoundsSeen& Seen() {
    static TSoundsSeen seen;
    return seen;
}

void LookAtTheSounds() {
    KS50::TSoundManager* manager = KS50::TSoundManager::Get();
    Seen().device = Seen().device || KS50::TSoundManager::GetDevice() != nullptr;
    if (manager != nullptr)
        Seen().voices = std::max(Seen().voices, manager->GetInstanceCount());
}

using DemoSounds = FrameworkRun;

TEST_F(DemoSounds, TheHumAndTheClickPlay) {
    Seen() = TSoundsSeen();
    // The sounds load in the background and start at the first update after.
    EXPECT_EQ(demo::RunDemo("--multiple options=demoframes=40", &LookAtTheSounds), 0);
    EXPECT_TRUE(Seen().device);
    EXPECT_EQ(Seen().voices, 2u);
    EXPECT_EQ(LogCount("TSound Loader"), 0u);
    EXPECT_EQ(LogCount("OGG file could not be opened"), 0u);
}

}  // namespace
}  // namespace wiring_test
