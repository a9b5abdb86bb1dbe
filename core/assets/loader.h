// TLoader: the one background thread that runs `LoadData` of queued assets, so that images,
// sounds and scripts are read without stopping the main thread. Finished assets come back
// through a release list that the main thread empties: an asset's last reference, and so its
// destruction, is dropped on the main thread. While the graphics device is gone the loader
// starts nothing, and a load that overlapped a device reset is done again.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "core/assets/asset.h"
#include "core/thread/mutex.h"
#include "core/thread/semaphore.h"
#include "core/thread/thread.h"

namespace KS50 {

// What a caller waiting for a load needs of the renderer: its lock, which the caller gives up
// completely while it waits so that the loader can use the device, and whether there is a
// device at all (the renderer's "gfxnull" query); without a device nobody would finish the
// load. The renderer installs it when it is created and removes it when it goes.
struct TLoaderRendererLink {
    TMutex* rendererLock = nullptr;
    bool (*isDeviceNull)() = nullptr;
};

class TLoader : public TThread {
public:
    // Records the instance and starts the thread below normal priority.
    TLoader();
    // Stops the thread before the members it uses go.
    ~TLoader() override;

    // The instance; null when there is none.
    static TLoader* Get();

    static void SetRendererLink(const TLoaderRendererLink& link);
    static TLoaderRendererLink GetRendererLink();
    // The lock that serves as the renderer's while there is no renderer (texture work still
    // serialises on it). A waiting caller gives it up like the renderer's own.
    static TMutex& StandInRendererLock();

    // Without `wait`: appended to the queue. With `wait` from another thread: the asset is
    // loaded next and the call returns once it was tried (or at once when there is no device
    // or no running loader). With `wait` on the loader thread itself: nothing happens, the
    // asset stays "not loaded" and its next use loads it.
    void Queue(const TAssetPtr& asset, bool wait);

    // Removes the asset from the queue and the priority slot.
    void Cancel(const TAssetPtr& asset);

    void ReleaseLater(const TAssetPtr& asset);
    // Drops the kept references; ignored on the loader thread.
    void FlushReleaseList();
    // Empties the queue and the priority slot; ignored on the loader thread.
    void ClearPending();

    // Wakes the body so that it sees the stop request.
    void RequestStop() override;

    // The lock guarding the queue, the release list and the two flags.
    TMutex& GetListLock() { return queueLock_; }
    // Held by the loader thread while it loads one asset; whoever else holds it keeps the
    // loader from starting the next (the renderer does while the device is gone).
    TMutex& GetWorkLock() { return loadLock_; }

    bool IsDeviceReady() const { return deviceReady_.load(); }
    bool IsDeviceReset() const { return deviceReset_.load(); }
    // Both take the list lock. The device coming back, and the end of a reset (the flag
    // cleared by `SetDeviceReset(false)` or by a queue request), wake the loader once for every
    // asset it put back meanwhile: nothing else may be asked of it for a while.
    void SetDeviceReady(bool ready);
    void SetDeviceReset(bool reset);

    // -1 until the body runs.
    int GetLoaderThreadNumber() const { return threadNumber_.load(); }
    // True on the loader's own thread while the loader runs.
    bool IsLoaderThread() const;
    // True when the calling thread is the running loader's.
    static bool IsCallerLoaderThread();

    // Assets in the queue (the priority slot not counted), for inspection.
    int GetQueueLength();

protected:
    void Run(const std::atomic<bool>* stopFlag) override;

private:
    void LoadNext();
    void WaitFor(const TAssetPtr& asset);
    // Under the list lock.
    void EndResetLocked();
    void WakeForPutBackLocked();

    TMutex loadLock_;
    TMutex queueLock_;
    TLhSemaphore wakeUp_;
    std::atomic<int> threadNumber_{-1};
    std::atomic<std::thread::id> threadId_{};
    std::atomic<bool> deviceReady_{true};
    std::atomic<bool> deviceReset_{false};
    // Counts the starts and ends of resets, so that a load that overlapped any part of one,
    // even one begun and ended while it ran, is done again.
    unsigned resetCount_ = 0;
    // Assets put back while the device was gone or reset, waiting for it to come back.
    int putBack_ = 0;
    TAssetPtr current_;
    TAssetPtr priority_;
    std::deque<TAssetPtr> queue_;
    std::vector<TAssetPtr> releaseList_;
};

// Gives up every hold the calling thread has on a mutex, and takes them back with `Relock`
// (or at destruction).
class TUnlockAll {
public:
    explicit TUnlockAll(TMutex& mutex);
    ~TUnlockAll();
    TUnlockAll(const TUnlockAll&) = delete;
    TUnlockAll& operator=(const TUnlockAll&) = delete;

    void Relock();

private:
    TMutex& mutex_;
    int count_;
};

}  // namespace KS50
