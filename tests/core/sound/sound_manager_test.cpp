#include "core/sound/sound_manager.h"

#include <gtest/gtest.h>

#include "core/sound/sound_data_source.h"
#include "port/time/clock.h"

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

TEST(SoundManager, TheSoundThreadUpdatesUntilTheManagerGoes) {
    unsigned updates = 0;
    {
        TSoundManager manager;
        for (int i = 0; i < 200 && manager.GetUpdateCount() < 2; ++i) {
            port::SleepMilliseconds(10);
        }
        updates = manager.GetUpdateCount();
        EXPECT_GE(updates, 2u);
    }
    // Deleting the manager stopped and joined the thread: nothing touched freed memory
    // (the sanitizers watch this test).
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
