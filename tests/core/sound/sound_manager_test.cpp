#include "core/sound/sound_manager.h"

#include <gtest/gtest.h>

#include "core/sound/sound_data_source.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_thread.h"

namespace KS50 {
namespace {

TEST(SoundManager, OneManagerAtATime) {
    EXPECT_EQ(TSoundManager::Get(), nullptr);
    {
        TSoundManager manager;
        EXPECT_EQ(TSoundManager::Get(), &manager);
        EXPECT_TRUE(manager.Init());
        EXPECT_EQ(manager.GetDevice(), nullptr);
    }
    EXPECT_EQ(TSoundManager::Get(), nullptr);
}

using TWakeups = TSoundThread::TWakeups;

// A voice with no sound and no device: it stays in the set until killed.
std::shared_ptr<TSoundInstance> SilentVoice() {
    return std::make_shared<TSoundInstance>(nullptr, false);
}

// The period is an hour: only a command can have woken the thread.
TEST(SoundManager, ACommandWakesTheSoundThreadBeforeItsPeriodEnds) {
    constexpr int kHour = 3600 * 1000;
    TSoundManager manager(nullptr, true, kHour);
    TSoundThread& thread = manager.GetThread();
    // Nothing to service: the thread sleeps with no period armed.
    thread.WaitForWakeups([](const TWakeups& w) { return w.idleSleeps == 1; });

    manager.AddInstance(SilentVoice());
    thread.WaitForWakeups([](const TWakeups& w) { return w.commands == 1; });
    EXPECT_EQ(manager.GetUpdateCount(), 1u);
    // Now a voice plays, so the thread sleeps for its period; a command cuts it short.
    manager.PauseGroup(true, TSoundManager::kAllGroups);
    const TWakeups woken = thread.WaitForWakeups([](const TWakeups& w) { return w.commands == 2; });
    EXPECT_EQ(woken.periods, 0u);
    EXPECT_EQ(woken.idleSleeps, 1u);
    // Deleting the manager stops the thread in the middle of its hour (else the test times
    // out) and joins it; the sanitizers watch for freed memory.
}

TEST(SoundManager, PlayingVoicesAreServicedEachPeriodAndNoneLeavesTheThreadAsleep) {
    TSoundManager manager(nullptr, true, 1);
    TSoundThread& thread = manager.GetThread();
    manager.AddInstance(SilentVoice());
    // Whether the thread slept idle once before the voice came depends on the start's timing;
    // once the voice is in, it sleeps only for its period.
    const unsigned idle =
        thread.WaitForWakeups([](const TWakeups& w) { return w.periods >= 2; }).idleSleeps;
    manager.KillGroup(TSoundManager::kAllGroups);
    // With the set empty the thread goes back to a sleep that only a command ends.
    thread.WaitForWakeups([idle](const TWakeups& w) { return w.idleSleeps == idle + 1; });
    EXPECT_EQ(manager.GetInstanceCount(), 0u);
}

TEST(SoundManager, GroupVolumesScaleTheMasterVolume) {
    TSoundManager manager;
    EXPECT_EQ(manager.GetVolume(TSoundManager::kAllGroups), 1.0f);
    manager.SetVolume(0.5f);
    manager.SetGroupVolume(3, 0.5f);
    EXPECT_EQ(manager.GetVolume(-1), 0.5f);
    EXPECT_EQ(manager.GetVolume(3), 0.25f);
    EXPECT_EQ(manager.GetVolume(4), 0.5f);
}

TEST(SoundManager, ServiceDeliversCallbacksEverySecondCall) {
    TSoundManager manager;
    const unsigned expected[] = {0, 1, 1, 2, 2};
    for (unsigned runs : expected) {
        manager.Service();
        EXPECT_EQ(manager.GetCallbackRuns(), runs);
    }
}

TEST(SoundManager, SystemPauseFollowsTheLastCall) {
    TSoundManager manager;
    EXPECT_FALSE(manager.GetSystemPause());
    manager.SetSystemPause(true);
    manager.SetSystemPause(true);
    EXPECT_TRUE(manager.GetSystemPause());
    manager.SetSystemPause(false);
    EXPECT_FALSE(manager.GetSystemPause());
}

TEST(SoundDataSource, OggBuilderIsRegisteredUnderItsExtension) {
    RegisterOggDataSourceBuilder();
    TSoundDataSourceBuilder* builder = FindSoundDataSourceBuilder("OGG");
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(FindSoundDataSourceBuilder("ogg"), builder);
    EXPECT_EQ(FindSoundDataSourceBuilder("wav"), nullptr);
    EXPECT_EQ(builder->Build("music.ogg", true), nullptr);
}

}  // namespace
}  // namespace KS50
