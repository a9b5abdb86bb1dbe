// TMutex: the framework's recursive lock. Besides locking it tells who holds it and how
// deeply, and lets a thread give up all of its holds and take them back later: a thread
// that waits for an asset load inside a frame must not keep the renderer locked meanwhile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace KS50 {

class TMutex {
public:
    TMutex();
    virtual ~TMutex();

    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;

    // Waits at most `milliseconds` (-1: for ever; 0: only tries). True when the calling
    // thread now holds the mutex; a thread that already holds it always succeeds.
    bool Lock(int milliseconds = -1);

    // Gives back one hold. A thread that holds nothing gives back nothing.
    void Unlock();

    // Holds not yet given back (by whichever thread holds the mutex).
    int GetHolderCount() const { return holderCount_.load(); }

    // Thread number of the last thread that obtained the mutex; it names the holder only
    // while the holder count is above 0.
    int GetOwner() const { return owner_.load(); }

    // How many holds the calling thread has (0 when another thread, or none, holds it).
    int GetHoldCount() const;

    // Gives back every hold of the calling thread and returns how many there were, so that
    // `Reacquire` can take exactly as many again.
    int ReleaseAll();

    // Takes the mutex `depth` times, waiting for ever; after `ReleaseAll` it restores the
    // calling thread's holds.
    void Reacquire(int depth);

    // "KelpstoneMutex.%08x" after the address of the mutex's data; shown in logs only, the
    // mutex is private to the process.
    const char* GetName() const { return name_.c_str(); }

private:
    mutable std::mutex guard_;
    std::condition_variable released_;
    // Recursion is decided by the real thread identity: thread numbers are not unique
    // (every thread that was not started as a TThread reads 0).
    std::thread::id holder_;
    std::atomic<int> holderCount_{0};
    std::atomic<int> owner_{0};
    std::string name_;
};

// Holds a mutex for its own lifetime (or until `Release`).
class TLock {
public:
    explicit TLock(TMutex& mutex, int milliseconds = -1);
    ~TLock();

    TLock(const TLock&) = delete;
    TLock& operator=(const TLock&) = delete;

    // Whether the lock was obtained and is still held.
    bool IsHeld() const { return held_; }

    // Gives the hold back now; the destructor then does nothing.
    void Release();

private:
    TMutex& mutex_;
    bool held_;
};

}  // namespace KS50
