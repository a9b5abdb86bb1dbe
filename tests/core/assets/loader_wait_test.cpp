// Waiting for a load: the wait lasts until the loader has tried the asset, however slow the
// load, and ends early only when the loader cannot try it (stopped, or paused while the device
// is gone), whichever thread stops or pauses it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/render/renderer.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "tests/core/sound/sound_files.h"

namespace KS50 {
namespace {

// A gate that a load waits at: opened by the test, or passed after a while by itself when the
// test cannot open it because it is waiting for that very load.
class TGate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> hold(guard_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void Pass(std::chrono::milliseconds longest) {
        std::unique_lock<std::mutex> hold(guard_);
        changed_.wait_for(hold, longest, [this] { return open_; });
    }

private:
    std::mutex guard_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A sound whose load takes its time before it builds its source.
class TSlowSound : public TSound {
public:
    using TSound::TSound;
    bool LoadData() override {
        gate.Pass(std::chrono::milliseconds(50));
        return TSound::LoadData();
    }
    TGate gate;
};

// An asset whose load waits at its gate for as long as it takes.
class TGatedAsset : public TAsset {
public:
    bool LoadData() override {
        entered = true;
        gate.Pass(std::chrono::hours(1));
        return true;
    }
    std::atomic<bool> entered{false};
    TGate gate;
};

class LoaderWaitTest : public ::testing::Test {
protected:
    LoaderWaitTest() : sounds_(nullptr, false) {
        RegisterOggDataSourceBuilder();
        assets_.FlushReleaseList();
        files_.WriteTone("chime.ogg", 0.3, 1, 22050);
    }
    ~LoaderWaitTest() override { assets_.StopLoader(); }

    test::TSoundFiles files_;
    TAssetManager assets_;
    TSoundManager sounds_;
};

TEST_F(LoaderWaitTest, ASoundStillLoadingGetsItsVoice) {
    struct TCase {
        const char* what;
        bool renderer;  // one without a device: a sound needs none
    };
    for (const TCase& c : {TCase{"no renderer", false}, TCase{"a renderer, no device", true}}) {
        if (c.renderer) {
            TRenderer::Instance();
        }
        auto sound = std::make_shared<TSlowSound>("user:chime.ogg", 0, false);
        sound->Load(false);
        std::shared_ptr<TSoundInstance> voice = sound->Play(false, 0.0f);
        // Opened only now: a wait that ended early would leave the load at the gate.
        sound->gate.Open();
        ASSERT_NE(voice, nullptr) << c.what;
        EXPECT_EQ(sound->GetLoadState(), kAssetLoaded) << c.what;
        EXPECT_TRUE(sounds_.HasInstance(voice)) << c.what;
        sound->Stop();
        if (c.renderer) {
            TRenderer::DestroyInstance();
        }
    }
}

TEST_F(LoaderWaitTest, AWaitEndsWhenAnotherThreadStopsOrPausesTheLoader) {
    TLoader* loader = assets_.GetLoader();
    ASSERT_NE(loader, nullptr);
    struct TCase {
        const char* what;
        std::function<void()> interrupt;
        std::function<void()> undo;
    };
    const TCase cases[] = {
        {"paused for a lost device", [&] { loader->SetDeviceReady(false); },
         [&] { loader->SetDeviceReady(true); }},
        {"stopped", [&] { loader->RequestStop(); }, [&] { loader->Stop(); }},
    };
    for (const TCase& c : cases) {
        auto blocker = std::make_shared<TGatedAsset>();
        blocker->Load(false);
        while (!blocker->entered) {
            std::this_thread::yield();
        }
        auto wanted = std::make_shared<TGatedAsset>();
        wanted->gate.Open();
        std::thread other(c.interrupt);
        wanted->LoadNow();
        other.join();
        EXPECT_EQ(wanted->GetLoadState(), kAssetNotLoaded) << c.what;
        blocker->gate.Open();
        c.undo();
    }
}

}  // namespace
}  // namespace KS50
