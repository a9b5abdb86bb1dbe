/*
 * Follows a sound request such as "user:click?group=2" from its text to a loaded sound and on to a
 * playing voice. The fixture writes small files, LoadSound turns a request into a sound, and the
 * tests then look at that sound, at the asset manager's registry and at the sound manager's list
 * of voices. Loading happens either before LoadSound returns or later, and one test drives the
 * loader thread directly to pin down when the load state may change. The builder for Ogg files has
 * to be registered before any request is resolved, because it supplies the extension that is
 * tried.
 */
#include "core/sound/sound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "tests/core/sound/sound_files.h"

namespace KS50 {
namespace {

// Polls without a time limit, giving up the processor between tries. A condition that never comes
// true hangs the test instead of failing it, so pass only conditions that another thread is sure
// to reach.
template <class Done>
void WaitUntil(Done done) {
    while (!done()) {
        std::this_thread::yield();
    }
}

// Sound files in "user:", an asset manager with its loader running, the Ogg builder
// registered, and a sound manager without a device.
class SoundAssetTest : public ::testing::Test {
protected:
    // The null device lets sounds load and voices exist without audio hardware. The builder is
    // registered here so that "user:click" can be resolved to "user:click.ogg".
    SoundAssetTest() : sounds_(nullptr, false) {
        RegisterOggDataSourceBuilder();
        assets_.FlushReleaseList();
    }
    // The destructor body runs before the members are destroyed, so the loader is stopped while
    // the files, the asset manager and the sound manager still exist.
    ~SoundAssetTest() override { assets_.StopLoader(); }

    // Members are built in this order and destroyed in reverse: the sound manager goes first and
    // the files last.
    test::TSoundFiles files_;
    TAssetManager assets_;
    TSoundManager sounds_;
};

TEST_F(SoundAssetTest, RequestOptionsGiveGroupAndMemoryFlag) {
    files_.WriteTone("click.ogg", 0.3, 1, 22050);
    struct Case {
        const char* request;
        int group;
        bool inMemory;
    };
    // Options start at a "?" and are separated by a comma or by another "?". A group that is not a
    // number, as in "group=x", leaves the group at 0.
    const Case cases[] = {
        {"user:click", 0, false},
        {"user:click?group=2,inmemory", 2, true},
        {"user:click?inmemory", 0, true},
        {"user:click?group=x", 0, false},
        {"user:click.ogg?group=17", 17, false},
        {"user:click?inmemory?group=3", 3, true},
    };
    for (const Case& c : cases) {
        // With true the load is finished on return, which is why the state can be checked below
        // without waiting.
        std::shared_ptr<TSound> sound = LoadSound(c.request, true);
        ASSERT_NE(sound, nullptr) << c.request;
        EXPECT_EQ(sound->GetGroup(), c.group) << c.request;
        EXPECT_EQ(sound->IsInMemory(), c.inMemory) << c.request;
        EXPECT_EQ(sound->GetFileName(), TString("user:click.ogg")) << c.request;
        EXPECT_EQ(sound->GetLoadState(), kAssetLoaded) << c.request;
        // The request as written is the registry key; the resolved name is not.
        EXPECT_EQ(AssetCast<TSound>(assets_.FindAsset(c.request)), sound) << c.request;
    }
    EXPECT_EQ(assets_.FindAsset("user:click.ogg"), nullptr);
}

// The whole request text identifies a sound. "user:door" and "user:door?group=2" read the same
// file but give two objects, while the second argument plays no part in the identity.
TEST_F(SoundAssetTest, SameRequestSameSoundOtherOptionsAnotherSound) {
    files_.WriteTone("door.ogg", 0.3, 1, 22050);
    std::shared_ptr<TSound> plain = LoadSound("user:door", true);
    std::shared_ptr<TSound> again = LoadSound("user:door", false);
    std::shared_ptr<TSound> grouped = LoadSound("user:door?group=2", true);
    EXPECT_EQ(plain, again);
    EXPECT_NE(plain, grouped);
    EXPECT_TRUE(plain->IsKindOf(TSound::ClassId()));
    EXPECT_TRUE(plain->IsKindOf(TAsset::ClassId()));
    EXPECT_STREQ(plain->GetClassName(), "TSound");
}

TEST_F(SoundAssetTest, LengthLoadsFirstAndPlayMakesAVoice) {
    files_.WriteTone("bell.ogg", 1.25, 2, 44100);
    std::shared_ptr<TSound> sound = LoadSound("user:bell", false);
    ASSERT_NE(sound, nullptr);
    // The sound was requested without waiting, so the length can only be right if GetLength
    // completes the load first.
    EXPECT_NEAR(sound->GetLength(), 1.25, 1e-3);
    std::shared_ptr<TSoundInstance> voice = sound->Play(false, 0.0f);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetSound(), sound);
    EXPECT_TRUE(sounds_.HasInstance(voice));
    // Stopping the sound takes its voices out of the manager. The pointer held here keeps the
    // voice object alive, so it can still be asked whether it is done.
    sound->Stop();
    EXPECT_FALSE(sounds_.HasInstance(voice));
    EXPECT_TRUE(voice->IsDonePlaying());
}

// A request that resolves to no file gives a null pointer and no log line, unlike a file that
// exists but cannot be decoded, which gives a sound in the failed state.
TEST_F(SoundAssetTest, MissingFilesGiveNothingAndLogNothing) {
    EXPECT_EQ(LoadSound("", true), nullptr);
    EXPECT_EQ(LoadSound("user:nothing", true), nullptr);
    EXPECT_EQ(LoadSound("user:nothing.ogg?inmemory", true), nullptr);
    EXPECT_EQ(files_.LogText().find("TSound Loader"), std::string::npos);
}

// The file is found, so a sound object comes back, but it is marked as failed. Callers must
// therefore check the load state and not only the pointer; Play then gives null and GetLength
// gives 0.
TEST_F(SoundAssetTest, AFileNoBuilderTakesFailsToLoad) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // These bytes decode under the right name, so the "speech.spx" case fails because of its
    // extension alone.
    const std::string good =
        vorbis_writer::Encode(vorbis_writer::Tone(1, 1, 8000, 440, 0.5), 1, 8000);
    const Case cases[] = {
        {"speech.spx", good},                 // no builder for the extension
        {"broken.ogg", good.substr(0, 100)},  // cut in its headers
        {"text.ogg", "not a sound at all"},
    };
    for (const Case& c : cases) {
        files_.Write(c.name, c.bytes);
        const std::string request = std::string("user:") + c.name;
        std::shared_ptr<TSound> sound = LoadSound(request.c_str(), true);
        ASSERT_NE(sound, nullptr) << c.name;
        EXPECT_EQ(sound->GetLoadState(), kAssetFailed) << c.name;
        EXPECT_EQ(sound->Play(false, 0.0f), nullptr) << c.name;
        EXPECT_EQ(sound->GetLength(), 0.0f) << c.name;
        EXPECT_NE(files_.LogText().find("TSound Loader: No valid sound file found: " + request),
                  std::string::npos)
            << c.name;
    }
    EXPECT_EQ(sounds_.GetInstanceCount(), 0u);
}

// A sound whose load overlaps a device reset is loaded again once the device is back; until
// the loader has settled a load, nobody may see the sound "loaded" (its source is about to be
// built anew).
TEST_F(SoundAssetTest, OnlyTheLoaderSettlesTheLoadState) {
    files_.WriteTone("horn.ogg", 0.3, 1, 22050);
    // Replaces LoadData to raise the device reset in the middle of the first load and to record
    // the load state seen right after each load.
    class TWatchedSound : public TSound {
    public:
        using TSound::TSound;
        bool LoadData() override {
            // fetch_add returns the old count, so only the first call sees 0 and raises the reset;
            // the second load runs undisturbed.
            if (loads.fetch_add(1) == 0) {
                TLoader::Get()->SetDeviceReset(true);  // the device is reset meanwhile
            }
            const bool loaded = TSound::LoadData();
            statesAfterLoad.push_back(GetLoadState());
            return loaded;
        }
        std::atomic<int> loads{0};
        std::vector<int> statesAfterLoad;  // written on the loader thread only
    };
    auto sound = std::make_shared<TWatchedSound>("user:horn.ogg", 0, false);
    TLoader* loader = assets_.GetLoader();
    sound->Load(false);
    // Waits until the first load has run and the sound is back in the queue. The reset flag is
    // still set, so the second load cannot start before the check below.
    WaitUntil([&] { return sound->loads.load() == 1 && loader->GetQueueLength() == 1; });
    EXPECT_EQ(sound->GetLoadState(), kAssetNotLoaded);
    loader->SetDeviceReset(false);
    WaitUntil([&] { return sound->GetLoadState() != kAssetNotLoaded; });
    EXPECT_EQ(sound->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(sound->loads.load(), 2);
    // Both entries were added before the loader settled the state, and the wait above ended only
    // after that, so the vector is no longer being written.
    EXPECT_EQ(sound->statesAfterLoad, (std::vector<int>{kAssetNotLoaded, kAssetNotLoaded}));
    EXPECT_NEAR(sound->GetLength(), 0.3, 1e-3);
}

// Goes through the asset manager's general LoadAsset instead of LoadSound. The registered makers
// must route both extensions to TSound, including ".spx", which then ends in the failed state
// because no builder takes it.
TEST_F(SoundAssetTest, TheAssetManagerSendsSoundFilesHere) {
    RegisterSoundAssetMakers();
    files_.WriteTone("step.ogg", 0.3, 1, 22050);
    files_.Write("voice.spx", "speex is not decoded here");
    std::shared_ptr<TSound> step =
        AssetCast<TSound>(assets_.LoadAsset("user:step?group=4", true, false));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetGroup(), 4);
    EXPECT_EQ(step->GetFileName(), TString("user:step.ogg"));
    EXPECT_EQ(step->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(AssetCast<TSound>(assets_.LoadAsset("user:step?group=4", false, false)), step);
    std::shared_ptr<TSound> speech =
        AssetCast<TSound>(assets_.LoadAsset("user:voice.spx", true, false));
    ASSERT_NE(speech, nullptr);
    EXPECT_EQ(speech->GetLoadState(), kAssetFailed);
}

// An exact name is accepted as it stands, even without an extension, as with "b". Otherwise the
// registered extensions are tried, and an empty string means nothing was found. The contents are
// never decoded here, so "x" is enough.
TEST(SoundFiles, FindSoundFileTriesTheRegisteredExtensions) {
    test::TSoundFiles files;
    RegisterOggDataSourceBuilder();
    files.Write("a.ogg", "x");
    files.Write("b", "x");
    EXPECT_EQ(FindSoundFile("user:a"), TString("user:a.ogg"));
    EXPECT_EQ(FindSoundFile("user:a.ogg"), TString("user:a.ogg"));
    EXPECT_EQ(FindSoundFile("user:b"), TString("user:b"));
    EXPECT_EQ(FindSoundFile("user:c"), TString());
}

}  // namespace
}  // namespace KS50
