// TSoundManager: the process-wide sound system: the master volume and the per-group factors,
// the global (system) pause, and the per-frame service that hands sound notifications to
// their listeners on the main thread. The application shell makes it after the renderer and
// deletes it at shutdown.
#pragma once

#include <atomic>
#include <map>
#include <memory>

namespace KS50 {

class TMutex;
class TSoundThread;

class TSoundManager {
public:
    // The group number that stands for all groups.
    static constexpr int kAllGroups = -1;

    // Starts the sound thread; deleting the manager stops it before anything else goes.
    TSoundManager();
    virtual ~TSoundManager();

    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // The one manager; null before construction and after deletion.
    static TSoundManager* Get();

    // Start-up step; nothing to do, always true.
    bool Init() { return true; }

    // The sound device, or null while there is none.
    void* GetDevice() const { return nullptr; }

    // Master volume for kAllGroups; else the master volume times the group's factor (1 for
    // a group without one).
    float GetVolume(int group) const;
    void SetVolume(float volume);
    void SetGroupVolume(int group, float factor);

    // The pause applied to every playing sound while the game window is inactive or the
    // device changes. Nothing when unchanged.
    void SetSystemPause(bool paused);
    bool GetSystemPause() const { return systemPause_; }

    // The main thread's per-frame step: every second call delivers queued notifications.
    void Service();
    void ProcessCallbacks();
    unsigned GetCallbackRuns() const { return callbackRuns_; }

    // The sound thread's step: visits every playing sound under the manager's lock.
    void Update();
    unsigned GetUpdateCount() const { return updates_.load(); }

private:
    bool systemPause_ = false;
    float masterVolume_ = 1.0f;
    std::map<int, float> groupFactors_;
    bool secondCall_ = false;
    unsigned callbackRuns_ = 0;
    std::atomic<unsigned> updates_{0};
    // Guards what the sound thread and the main thread share.
    std::unique_ptr<TMutex> mutex_;
    std::unique_ptr<TSoundThread> thread_;
};

}  // namespace KS50
