// The sound system on the real device record: SDL2's audio device (the dummy driver in tests)
// pulls the mixer while the sound thread services the voices.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/assets/asset_manager.h"
#include "core/sound/sound.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_instance_data.h"
#include "core/sound/sound_manager.h"
#include "platform/sound_manager_data.h"
#include "tests/core/sound/sound_files.h"

namespace KS50 {
namespace {

// Returns once `done` holds, however long the sound thread takes on a loaded machine (a voice
// that never ends shows as the test's time-out).
template <class Done>
void WaitFor(Done done) {
    while (!done()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(SoundDevice, AVoicePlaysOnTheDeviceAndLeavesTheSetWhenDone) {
    test::TSoundFiles files;
    files.WriteTone("chime.ogg", 0.2, 2, 44100);
    RegisterOggDataSourceBuilder();
    TAssetManager assets;
    assets.FlushReleaseList();
    TSoundManager::SetDataFactory(&TAudioSoundManagerData::Create);
    {
        TSoundManager manager;
        ASSERT_NE(TSoundManager::GetDevice(), nullptr);
        std::shared_ptr<TSound> sound = LoadSound("user:chime?inmemory", true);
        ASSERT_NE(sound, nullptr);
        std::shared_ptr<TSoundInstance> voice = sound->Play(false, 0.0f);
        ASSERT_NE(voice, nullptr);
        EXPECT_TRUE(voice->GetData().HasBuffer());
        EXPECT_TRUE(manager.HasInstance(voice));
        // The silent half after the sound plays out about 1.5 s after the start.
        WaitFor([&] { return !manager.HasInstance(voice); });
        EXPECT_TRUE(voice->IsDonePlaying());

        // A voice still playing when the manager goes is stopped and released with it.
        sound->Play(true, 0.0f);
    }
    TSoundManager::SetDataFactory(nullptr);
    EXPECT_EQ(TSoundManager::GetDevice(), nullptr);
    assets.StopLoader();
}

}  // namespace
}  // namespace KS50
