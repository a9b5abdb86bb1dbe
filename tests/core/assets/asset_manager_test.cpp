#include "core/assets/asset_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/assets/loader.h"
#include "core/thread/mutex.h"
#include "core/window/window_manager.h"
#include "port/time/clock.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/hang_bound.h"

namespace KS50 {
namespace {

// An asset that counts its calls and can be held inside LoadData until released.
class TCountingAsset : public TAsset {
public:
    explicit TCountingAsset(bool succeed = true) : succeed_(succeed) {}
    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TCountingAsset::ClassId);
    }
    const char* GetClassName() const override { return "TCountingAsset"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TAsset::IsKindOf(id);
    }
    bool LoadData() override {
        ++loads;
        order = ++sequence;
        while (hold.load()) {
            std::this_thread::yield();
        }
        return succeed_;
    }
    void Release() override { ++releases; }
    void Restore() override { ++restores; }

    std::atomic<int> loads{0};
    std::atomic<int> releases{0};
    std::atomic<int> restores{0};
    std::atomic<bool> hold{false};
    std::atomic<int> order{0};
    static inline std::atomic<int> sequence{0};

private:
    bool succeed_;
};

class AssetManagerTest : public ::testing::Test {
protected:
    template <class Done>
    static void WaitUntil(Done done) {
        while (!done()) {
            std::this_thread::yield();
        }
    }

    // An asset whose load is under way on the loader thread, kept there until `hold` is cleared.
    static std::shared_ptr<TCountingAsset> StartHeldLoad() {
        auto asset = std::make_shared<TCountingAsset>();
        asset->hold = true;
        asset->Load(false);
        WaitUntil([&] { return asset->loads.load() > 0; });
        return asset;
    }

    TAssetManager manager;
};

TEST_F(AssetManagerTest, IsTheProcessWideManagerWhileItLives) {
    EXPECT_EQ(TAssetManager::Get(), &manager);
}

TEST_F(AssetManagerTest, ClassTokensAnswerForOwnClassAndBases) {
    auto asset = std::make_shared<TCountingAsset>();
    EXPECT_TRUE(asset->IsKindOf(TCountingAsset::ClassId()));
    EXPECT_TRUE(asset->IsKindOf(TAsset::ClassId()));
    EXPECT_NE(TCountingAsset::ClassId(), TAsset::ClassId());
    TAsset plain;
    EXPECT_FALSE(plain.IsKindOf(TCountingAsset::ClassId()));
    EXPECT_EQ(AssetCast<TCountingAsset>(asset), asset);
    EXPECT_EQ(AssetCast<TCountingAsset>(std::make_shared<TAsset>()), nullptr);
    EXPECT_EQ(AssetCast<TCountingAsset>(nullptr), nullptr);
}

TEST_F(AssetManagerTest, RegisterWithShortNames) {
    struct Case {
        const char* name;
        std::vector<const char*> alsoFound;
        std::vector<const char*> notFound;
    };
    const Case cases[] = {
        {"pics/a.png?alpha", {"pics/a.png?alpha", "pics/a.png", "pics/a"}, {"pics"}},
        {"walk[3]", {"walk[3]"}, {"walk"}},
        {"b.png?x", {"b.png", "b"}, {}},
        {"pic?alpha", {"pic?alpha", "pic"}, {}},
    };
    for (const Case& c : cases) {
        auto asset = std::make_shared<TCountingAsset>();
        manager.RegisterAsset(c.name, asset, true);
        for (const char* name : c.alsoFound) {
            EXPECT_EQ(manager.FindAsset(name), asset) << c.name << " as " << name;
        }
        for (const char* name : c.notFound) {
            EXPECT_EQ(manager.FindAsset(name), nullptr) << c.name << " as " << name;
        }
    }
}

TEST_F(AssetManagerTest, RegistryHoldsWeakReferencesAndRemoveIsExact) {
    auto asset = std::make_shared<TCountingAsset>();
    manager.RegisterAsset("a.png", asset, true);
    EXPECT_EQ(manager.FindAsset("a.png"), asset);
    manager.RemoveAsset("a.png");
    manager.RemoveAsset("never.png");
    EXPECT_EQ(manager.FindAsset("a.png"), nullptr);
    EXPECT_EQ(manager.FindAsset("a"), asset);
    asset.reset();
    EXPECT_EQ(manager.FindAsset("a"), nullptr);
}

TEST_F(AssetManagerTest, ReleaseAllAndRestoreAllReachLiveAssets) {
    auto live = std::make_shared<TCountingAsset>();
    manager.RegisterAsset("live", live, false);
    manager.RegisterAsset("dead", std::make_shared<TCountingAsset>(), false);
    manager.ReleaseAll();
    manager.RestoreAll();
    EXPECT_EQ(live->releases.load(), 1);
    EXPECT_EQ(live->restores.load(), 1);
    EXPECT_EQ(manager.FindAsset("live"), live);
}

TEST_F(AssetManagerTest, LoadNowLoadsAndSetsTheState) {
    manager.ClearPendingLoads();
    auto good = std::make_shared<TCountingAsset>(true);
    auto bad = std::make_shared<TCountingAsset>(false);
    good->LoadNow();
    bad->LoadNow();
    EXPECT_EQ(good->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(bad->GetLoadState(), kAssetFailed);
    // Load always loads again.
    good->LoadNow();
    EXPECT_EQ(good->loads.load(), 2);
    // Use loads only an unloaded asset: a failed one is not retried by use.
    bad->EnsureLoaded();
    EXPECT_EQ(bad->loads.load(), 1);
}

TEST_F(AssetManagerTest, QueuedTwiceLoadsOnce) {
    manager.ClearPendingLoads();
    auto blocker = std::make_shared<TCountingAsset>();
    blocker->hold = true;
    blocker->Load(false);
    auto asset = std::make_shared<TCountingAsset>();
    asset->Load(false);
    asset->Load(false);
    blocker->hold = false;
    asset->LoadNow();
    EXPECT_EQ(asset->GetLoadState(), kAssetLoaded);
    auto last = std::make_shared<TCountingAsset>();
    last->LoadNow();
    EXPECT_EQ(asset->loads.load(), 1);
}

TEST_F(AssetManagerTest, AWaitedAssetJumpsTheQueue) {
    manager.ClearPendingLoads();
    TLoader* loader = manager.GetLoader();
    ASSERT_NE(loader, nullptr);
    std::shared_ptr<TCountingAsset> blocker = StartHeldLoad();
    auto queued = std::make_shared<TCountingAsset>();
    queued->Load(false);
    auto wanted = std::make_shared<TCountingAsset>();
    wanted->Load(false);
    std::thread release([&] {
        while (loader->GetQueueLength() != 1) {
            std::this_thread::yield();
        }
        blocker->hold = false;
    });
    wanted->LoadNow();
    release.join();
    EXPECT_EQ(wanted->GetLoadState(), kAssetLoaded);
    // Taken out of the queue and loaded once, before the one that was ahead of it.
    EXPECT_EQ(wanted->loads.load(), 1);
    WaitUntil([&] { return queued->GetLoadState() != kAssetNotLoaded; });
    EXPECT_EQ(queued->loads.load(), 1);
    EXPECT_LT(wanted->order.load(), queued->order.load());
}

TEST_F(AssetManagerTest, LoadsOverlappingAResetAreRepeatedOnceTheDeviceIsBack) {
    manager.ClearPendingLoads();
    TLoader* loader = manager.GetLoader();
    struct TCase {
        const char* what;
        std::function<void()> interrupt;  // while the load runs
        std::function<void()> end;        // after it was put back
    };
    const TCase cases[] = {
        {"a reset, ended by restoring", [&] { loader->SetDeviceReset(true); },
         [&] { manager.RestoreAll(); }},
        {"a reset, ended by a queue request", [&] { loader->SetDeviceReset(true); },
         [] { std::make_shared<TCountingAsset>()->LoadNow(); }},
        {"a lost device, found again", [&] { loader->SetDeviceReady(false); },
         [&] { loader->SetDeviceReady(true); }},
        {"a whole reset within the load",
         [&] {
             loader->SetDeviceReset(true);
             manager.RestoreAll();
         },
         nullptr},
    };
    for (const TCase& c : cases) {
        std::shared_ptr<TCountingAsset> asset = StartHeldLoad();
        c.interrupt();
        asset->hold = false;
        if (c.end) {
            WaitUntil([&] { return loader->GetQueueLength() == 1; });
            // Until the device is back the loader leaves it alone, instead of loading it into
            // the reset round after round.
            port::SleepMilliseconds(30);
            EXPECT_EQ(asset->loads.load(), 1) << c.what;
            EXPECT_EQ(asset->GetLoadState(), kAssetNotLoaded) << c.what;
            c.end();
        }
        // No request for the asset itself is needed.
        WaitUntil([&] { return asset->GetLoadState() != kAssetNotLoaded; });
        EXPECT_EQ(asset->GetLoadState(), kAssetLoaded) << c.what;
        EXPECT_EQ(asset->loads.load(), 2) << c.what;
        EXPECT_FALSE(loader->IsDeviceReset()) << c.what;
    }
}

TEST_F(AssetManagerTest, WaitingGivesUpTheRendererLockAndTakesItBack) {
    static TMutex rendererLock;
    TLoader::SetRendererLink({&rendererLock});
    manager.ClearPendingLoads();
    // The asset's load takes the renderer's lock, as texture loads do.
    class TDeviceAsset : public TAsset {
    public:
        bool LoadData() override {
            TLock lock(rendererLock);
            return true;
        }
    };
    auto asset = std::make_shared<TDeviceAsset>();
    rendererLock.Lock();
    rendererLock.Lock();
    asset->LoadNow();
    EXPECT_EQ(asset->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(rendererLock.GetHoldCount(), 2);
    rendererLock.Unlock();
    rendererLock.Unlock();
    TLoader::SetRendererLink({});
}

TEST_F(AssetManagerTest, WaitEndsWhileTheWaitingThreadKeepsTheLoaderFromLoading) {
    manager.ClearPendingLoads();
    TLoader* loader = manager.GetLoader();
    loader->GetWorkLock().Lock();
    auto asset = std::make_shared<TCountingAsset>();
    asset->LoadNow();
    EXPECT_EQ(asset->GetLoadState(), kAssetNotLoaded);
    loader->GetWorkLock().Unlock();
}

TEST_F(AssetManagerTest, WaitEndsWhileTheLoaderIsPausedForALostDevice) {
    manager.ClearPendingLoads();
    TLoader* loader = manager.GetLoader();
    // The renderer's pause, taken on this same thread.
    loader->SetDeviceReady(false);
    loader->GetWorkLock().Lock();
    auto asset = std::make_shared<TCountingAsset>();
    asset->LoadNow();
    EXPECT_EQ(asset->GetLoadState(), kAssetNotLoaded);
    loader->SetDeviceReady(true);
    loader->GetWorkLock().Unlock();
    asset->LoadNow();
    EXPECT_EQ(asset->GetLoadState(), kAssetLoaded);
}

// A wait inside a load, on the loader thread or on a caller loading for itself, would wait for
// the very load it is part of: it returns at once, without the inner asset.
TEST_F(AssetManagerTest, AWaitInsideALoadReturnsAtOnce) {
    manager.ClearPendingLoads();
    class TNestedAsset : public TAsset {
    public:
        bool LoadData() override {
            inner->LoadNow();
            innerState = inner->GetLoadState();
            return true;
        }
        std::shared_ptr<TCountingAsset> inner = std::make_shared<TCountingAsset>();
        std::atomic<int> innerState{-1};
    };
    for (const bool queued : {true, false}) {
        auto outer = std::make_shared<TNestedAsset>();
        if (queued) {
            outer->Load(false);
            WaitUntil([&] { return outer->GetLoadState() != kAssetNotLoaded; });
        } else {
            outer->LoadNow();
        }
        EXPECT_EQ(outer->GetLoadState(), kAssetLoaded) << queued;
        EXPECT_EQ(outer->innerState.load(), kAssetNotLoaded) << queued;
        if (queued) {
            // On the loader thread the request is dropped; a caller's stays queued.
            EXPECT_EQ(outer->inner->loads.load(), 0);
        }
    }
}

// A load the loader has not begun, while it is between two loads, is done by the waiting
// caller, without a round trip through the loader thread. (While the loader is busy the caller
// waits for it: AWaitedAssetJumpsTheQueue.)
TEST_F(AssetManagerTest, AWaitedLoadTheLoaderHasNotBegunRunsOnTheCaller) {
    manager.ClearPendingLoads();
    class TThreadAsset : public TAsset {
    public:
        bool LoadData() override {
            loadedOn = std::this_thread::get_id();
            return true;
        }
        std::thread::id loadedOn;
    };
    auto idle = std::make_shared<TThreadAsset>();
    idle->LoadNow();
    EXPECT_EQ(idle->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(idle->loadedOn, std::this_thread::get_id());
}

TEST_F(AssetManagerTest, ReleaseListKeepsReferencesUntilFlushed) {
    manager.ClearPendingLoads();
    auto asset = std::make_shared<TCountingAsset>();
    std::weak_ptr<TCountingAsset> watch = asset;
    manager.ReleaseLater(asset);
    asset.reset();
    EXPECT_FALSE(watch.expired());
    manager.FlushReleaseList();
    EXPECT_TRUE(watch.expired());
}

TEST_F(AssetManagerTest, StopEndsAnIdleLoader) {
    manager.ClearPendingLoads();
    TLoader* loader = manager.GetLoader();
    EXPECT_EQ(TLoader::Get(), loader);
    manager.StopLoader();
    EXPECT_FALSE(loader->IsRunning());
    // A wait on a stopped loader must not hang.
    auto asset = std::make_shared<TCountingAsset>();
    asset->LoadNow();
    EXPECT_EQ(asset->GetLoadState(), kAssetNotLoaded);
}

TEST_F(AssetManagerTest, ReleaseAllOutsideAPauseKeepsNoLockALoadMayWaitFor) {
    manager.ClearPendingLoads();
    static TMutex rendererLock;
    static std::atomic<bool> releasing{false};
    releasing = false;
    // Released under the renderer's lock, as device textures are.
    class TDeviceAsset : public TAsset {
    public:
        void Release() override {
            releasing = true;
            // The bound only ends the deadlock this test looks for: it is never needed otherwise.
            gotLock = rendererLock.Lock(ks50_testing::kHangMilliseconds);
            if (gotLock) {
                rendererLock.Unlock();
            }
        }
        std::atomic<bool> gotLock{false};
    };
    // A load that holds the renderer's lock and registers what it made once the release waits
    // for that lock: the order in which a release under the registry lock would deadlock.
    class TRegisteringAsset : public TAsset {
    public:
        explicit TRegisteringAsset(TAssetManager& manager) : manager_(manager) {}
        bool LoadData() override {
            TLock lock(rendererLock);
            inside = true;
            ks50_testing::WaitUntil([] { return releasing.load(); });
            manager_.RegisterAsset("made", std::make_shared<TAsset>(), false);
            return true;
        }
        std::atomic<bool> inside{false};

    private:
        TAssetManager& manager_;
    };
    auto device = std::make_shared<TDeviceAsset>();
    manager.RegisterAsset("device", device, false);
    auto loading = std::make_shared<TRegisteringAsset>(manager);
    loading->Load(false);
    WaitUntil([&] { return loading->inside.load(); });
    manager.ReleaseAll();
    EXPECT_TRUE(device->gotLock.load());
    WaitUntil([&] { return loading->GetLoadState() != kAssetNotLoaded; });
    EXPECT_EQ(loading->GetLoadState(), kAssetLoaded);
}

TEST_F(AssetManagerTest, TheWindowManagersUpdateDestroysDroppedAssetsOnTheMainThread) {
    FakePlatformServices platform;
    TWindowManager windows;
    manager.ClearPendingLoads();
    static std::thread::id diedOn;
    class TWatchedAsset : public TAsset {
    public:
        bool LoadData() override { return true; }
        ~TWatchedAsset() override { diedOn = std::this_thread::get_id(); }
    };
    auto asset = std::make_shared<TWatchedAsset>();
    std::weak_ptr<TAsset> watch = asset;
    asset->Load(false);
    WaitUntil([&] { return asset->GetLoadState() != kAssetNotLoaded; });
    asset.reset();
    // Handed back to the release list, where it waits for the main thread.
    port::SleepMilliseconds(20);
    EXPECT_FALSE(watch.expired());
    windows.Update(0.0f);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(diedOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace KS50
