#include "core/assets/loader.h"

#include <algorithm>
#include <mutex>

#include "core/thread/thread_number.h"

namespace KS50 {

namespace {

constexpr int kNormalPriority = 0;

std::atomic<TLoader*> gLoader{nullptr};

std::mutex gLinkGuard;
TLoaderRendererLink gLink;

}  // namespace

TLoader::TLoader() {
    TLoader* expected = nullptr;
    gLoader.compare_exchange_strong(expected, this);
    Start(kNormalPriority);
}

TLoader::~TLoader() {
    Stop();
    TLoader* self = this;
    gLoader.compare_exchange_strong(self, nullptr);
}

TLoader* TLoader::Get() {
    return gLoader.load();
}

TMutex& TLoader::StandInRendererLock() {
    static TMutex* lock = new TMutex();
    return *lock;
}

void TLoader::SetRendererLink(const TLoaderRendererLink& link) {
    std::lock_guard<std::mutex> guard(gLinkGuard);
    gLink = link;
}

TLoaderRendererLink TLoader::GetRendererLink() {
    std::lock_guard<std::mutex> guard(gLinkGuard);
    return gLink;
}

void TLoader::SetDeviceReady(bool ready) {
    {
        TLock lock(queueLock_);
        deviceReady_.store(ready);
        if (ready && !deviceReset_.load()) {
            WakeForPutBackLocked();
        }
    }
    if (!ready) {
        // A paused loader finishes nothing: its waiting callers go on without their assets.
        WakeWaiters();
    }
}

void TLoader::SetDeviceReset(bool reset) {
    TLock lock(queueLock_);
    if (reset) {
        deviceReset_.store(true);
        ++resetCount_;
    } else {
        EndResetLocked();
    }
}

void TLoader::EndResetLocked() {
    if (!deviceReset_.load()) {
        return;
    }
    deviceReset_.store(false);
    ++resetCount_;
    if (deviceReady_.load()) {
        WakeForPutBackLocked();
    }
}

void TLoader::WakeForPutBackLocked() {
    for (; putBack_ > 0; --putBack_) {
        wakeUp_.Release();
    }
}

bool TLoader::IsLoaderThread() const {
    return IsRunning() && threadId_.load() == std::this_thread::get_id();
}

bool TLoader::IsCallerLoaderThread() {
    TLoader* loader = Get();
    return loader != nullptr && loader->IsLoaderThread();
}

void TLoader::RequestStop() {
    TThread::RequestStop();
    wakeUp_.Release();
    WakeWaiters();
}

void TLoader::WakeWaiters() {
    {
        std::lock_guard<std::mutex> guard(waitGuard_);
        ++settledCount_;
    }
    settled_.notify_all();
}

void TLoader::Run(const std::atomic<bool>* stopFlag) {
    threadNumber_.store(GetThreadNumber());
    threadId_.store(std::this_thread::get_id());
    while (!stopFlag->load()) {
        wakeUp_.Acquire();
        if (stopFlag->load()) {
            break;
        }
        TLock work(loadLock_);
        LoadNext();
    }
}

void TLoader::LoadNext() {
    TAssetPtr asset;
    unsigned resetsBefore = 0;
    {
        TLock lock(queueLock_);
        resetsBefore = resetCount_;
        if (priority_) {
            current_ = std::move(priority_);
            priority_.reset();
        } else if (!queue_.empty()) {
            current_ = std::move(queue_.front());
            queue_.pop_front();
        }
        asset = current_;
    }
    if (asset) {
        LoadCurrent(std::move(asset), resetsBefore);
    }
}

void TLoader::LoadCurrent(TAssetPtr asset, unsigned resetsBefore) {
    int state = asset->GetLoadState();
    if (state == kAssetNotLoaded) {
        state = asset->LoadData() ? kAssetLoaded : kAssetFailed;
    }
    // The state is settled only under the lock, once it is known that the load stands: a
    // waiting caller must not see "loaded" for an asset about to be loaded again.
    TLock lock(queueLock_);
    const bool deviceBack = !deviceReset_.load() && deviceReady_.load();
    if (!deviceBack || resetCount_ != resetsBefore) {
        // The device went away or was rebuilt while this asset loaded: what it made on the
        // device may be gone, so it loads again. Not before the device is back, though: a
        // wake-up now would only load it into the reset again, round after round.
        asset->SetLoadState(kAssetNotLoaded);
        queue_.push_back(std::move(asset));
        ++putBack_;
        if (deviceBack) {
            WakeForPutBackLocked();
        }
    } else {
        asset->SetLoadState(state);
        // Moved, not copied: no reference may stay behind on this thread, or a flush on the
        // main thread could leave the last one (and the asset's destruction) here.
        releaseList_.push_back(std::move(asset));
    }
    current_.reset();
    lock.Release();
    WakeWaiters();
}

void TLoader::Queue(const TAssetPtr& asset, bool wait) {
    if (!asset) {
        return;
    }
    if (!wait) {
        TLock lock(queueLock_);
        EndResetLocked();
        queue_.push_back(asset);
        wakeUp_.Release();
        return;
    }
    if (IsLoaderThread()) {
        return;
    }
    if (TryLoadHere(asset)) {
        return;
    }
    {
        TLock lock(queueLock_);
        EndResetLocked();
        if (current_ != asset) {
            TakeOutOfQueueLocked(asset);
            priority_ = asset;
        }
        wakeUp_.Release();
    }
    WaitFor(asset);
}

// A caller waiting for a load the loader has not begun, while the loader is between two
// loads, loads the asset itself: handing it to the loader thread and being woken back costs
// two thread wake-ups, which on a busy machine is most of the wait. Loads stay one at a time,
// since the caller holds the work lock as the loader would (so no load of the loader's is
// under way).
bool TLoader::TryLoadHere(const TAssetPtr& asset) {
    // A caller that already keeps the loader between two loads (the renderer while the device
    // is gone, or a load of its own) must not start one.
    if (loadLock_.GetHoldCount() > 0 || !IsRunning() || IsStopRequested() || !loadLock_.Lock(0)) {
        return false;
    }
    unsigned resetsBefore = 0;
    {
        TLock lock(queueLock_);
        EndResetLocked();
        if (!deviceReady_.load()) {
            lock.Release();
            loadLock_.Unlock();
            return false;
        }
        resetsBefore = resetCount_;
        TakeOutOfQueueLocked(asset);
        current_ = asset;
    }
    LoadCurrent(asset, resetsBefore);
    loadLock_.Unlock();
    return true;
}

void TLoader::TakeOutOfQueueLocked(const TAssetPtr& asset) {
    if (priority_ == asset) {
        priority_.reset();
    }
    auto found = std::find(queue_.begin(), queue_.end(), asset);
    if (found != queue_.end()) {
        queue_.erase(found);
    }
}

void TLoader::WaitFor(const TAssetPtr& asset) {
    const TLoaderRendererLink link = GetRendererLink();
    TUnlockAll unlocked(link.rendererLock != nullptr ? *link.rendererLock : StandInRendererLock());
    std::unique_lock<std::mutex> guard(waitGuard_);
    while (!IsWaitOver(*asset)) {
        const unsigned seen = settledCount_;
        guard.unlock();
        // What the loader finished meanwhile goes here, as it would between two frames.
        FlushReleaseList();
        guard.lock();
        settled_.wait(guard, [&] { return settledCount_ != seen; });
    }
    guard.unlock();
    unlocked.Relock();
}

bool TLoader::IsWaitOver(const TAsset& asset) const {
    if (asset.GetLoadState() != kAssetNotLoaded) {
        return true;
    }
    // A loader that is not running, is paused while the device is gone, or is kept between
    // two loads by this very thread would never finish the load. Nothing else ends the wait
    // early: a caller must not go on with a sound that has no source yet only because there
    // is no picture device.
    return !IsRunning() || IsStopRequested() || !deviceReady_.load() ||
           loadLock_.GetHoldCount() > 0;
}

void TLoader::Cancel(const TAssetPtr& asset) {
    TLock lock(queueLock_);
    if (priority_ == asset) {
        priority_.reset();
    }
    queue_.erase(std::remove(queue_.begin(), queue_.end(), asset), queue_.end());
}

void TLoader::ReleaseLater(const TAssetPtr& asset) {
    TLock lock(queueLock_);
    releaseList_.push_back(asset);
}

void TLoader::FlushReleaseList() {
    if (IsLoaderThread()) {
        return;
    }
    std::vector<TAssetPtr> dropped;
    {
        TLock lock(queueLock_);
        dropped.swap(releaseList_);
    }
    // The references go here, outside the lock: an asset's destructor may reach the loader.
}

void TLoader::ClearPending() {
    if (IsLoaderThread()) {
        return;
    }
    std::deque<TAssetPtr> dropped;
    TAssetPtr slot;
    {
        TLock lock(queueLock_);
        dropped.swap(queue_);
        slot.swap(priority_);
    }
}

int TLoader::GetQueueLength() {
    TLock lock(queueLock_);
    return static_cast<int>(queue_.size());
}

TLoaderHold::TLoaderHold() {
    TLoader* loader = TLoader::Get();
    if (loader != nullptr && !loader->IsLoaderThread()) {
        loader->GetWorkLock().Lock();
        loader_ = loader;
    }
}

TLoaderHold::~TLoaderHold() {
    if (loader_ != nullptr) {
        loader_->GetWorkLock().Unlock();
    }
}

TUnlockAll::TUnlockAll(TMutex& mutex) : mutex_(mutex), count_(mutex.ReleaseAll()) {}

TUnlockAll::~TUnlockAll() {
    Relock();
}

void TUnlockAll::Relock() {
    if (count_ > 0) {
        mutex_.Reacquire(count_);
    }
    count_ = 0;
}

}  // namespace KS50
