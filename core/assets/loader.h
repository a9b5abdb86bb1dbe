// TLoader: the one background thread that runs `LoadData` of queued assets, so that images,
// sounds and scripts are read without stopping the main thread. Finished assets come back
// through a release list that the main thread empties: an asset's last reference, and so its
// destruction, is dropped on the main thread. While the graphics device is gone the loader
// starts nothing, and a load that overlapped a device reset is done again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/assets/asset.h"
#include "core/thread/mutex.h"
#include "core/thread/semaphore.h"
#include "core/thread/thread.h"

namespace KS50 {

// What a caller waiting for a load needs of the renderer: its lock, which the caller gives up
// completely while it waits so that the loader can use the device. The renderer installs it
// when it is created and removes it when it goes. Whether there is a device does not matter to
// the wait: without one the loader still runs (a texture fails at once, a sound or a script
// loads as ever), and only a loader that cannot run ends a wait before the load.
struct TLoaderRendererLink {
    TMutex* rendererLock = nullptr;
};

class TLoader : public TThread {
public:
    // Records the instance and starts the thread at normal priority: below it, Linux gives the
    // thread a third of a busy CPU's share, so that pictures took three times as long to load
    // while the frames' own threads (a software rasterizer's among them) kept the CPUs busy, and
    // every wait for a load waited that much longer for the CPU.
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
    // loaded next and the call returns once it was tried, or once the loader cannot try it
    // (stopped, or paused while the device is gone). A loader between two loads leaves the
    // load to the calling thread. With `wait` on the loader thread itself:
    // nothing happens, the asset stays "not loaded" and its next use loads it.
    void Queue(const TAssetPtr& asset, bool wait);

    // Removes the asset from the queue and the priority slot.
    void Cancel(const TAssetPtr& asset);

    void ReleaseLater(const TAssetPtr& asset);
    // Drops the kept references; ignored on the loader thread.
    void FlushReleaseList();
    // Empties the queue and the priority slot; ignored on the loader thread.
    void ClearPending();

    // Wakes the body so that it sees the stop request, and every waiting caller.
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
    // Loads `asset`, taken as the current one, and settles its state. Under the work lock.
    void LoadCurrent(TAssetPtr asset, unsigned resetsBefore);
    // Loads `asset` on the calling thread when the loader is between two loads and could
    // load it; false when the caller must wait for the loader instead.
    bool TryLoadHere(const TAssetPtr& asset);
    // Under the list lock.
    void TakeOutOfQueueLocked(const TAssetPtr& asset);
    void WaitFor(const TAssetPtr& asset);
    // Whether a waiting caller can stop waiting: the asset was tried, or the loader cannot
    // try it.
    bool IsWaitOver(const TAsset& asset) const;
    // Wakes every waiting caller so that it looks again.
    void WakeWaiters();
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
    // Waiting callers sleep on `settled_` until `settledCount_` moves: a load settled, the
    // loader paused or stopped. The count, read and moved under `waitGuard_`, keeps a wake-up
    // that comes between a caller's look and its sleep from being lost.
    std::mutex waitGuard_;
    std::condition_variable settled_;
    unsigned settledCount_ = 0;
};

// Keeps the loader between two loads while it lives: waits for a load under way to end and
// keeps the next from starting. Whoever frees what a load may be using (the renderer and its
// lock) holds it meanwhile; a load that starts afterwards finds the renderer gone. The calling
// thread must hold nothing a load may wait for (the renderer's lock).
class TLoaderHold {
public:
    TLoaderHold();
    ~TLoaderHold();
    TLoaderHold(const TLoaderHold&) = delete;
    TLoaderHold& operator=(const TLoaderHold&) = delete;

private:
    TLoader* loader_ = nullptr;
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
