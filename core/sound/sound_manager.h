// TSoundManager: the process-wide sound system. It owns the device record, the set of playing
// voices, the master volume and one volume factor per sound group, the global (system) pause,
// and the sound thread that services the voices (once a period while any plays, at once on a
// command). The application shell makes it after the renderer and deletes it at shutdown.
//
// Two threads meet here: the main thread (every public operation but Update) and the sound
// thread (Update). The voice set, the notification queue and the group factors are touched
// only under the manager's recursive mutex; each voice takes its own mutex inside, so the lock
// order is always manager, then voice.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "core/sound/sound_device.h"

namespace KS50 {

class TMutex;
class TSound;
class TSoundInstance;
class TSoundThread;

// Hears, on the main thread, that a voice moved on to its next queued sound or finished.
class TSoundNotificationListener {
public:
    virtual ~TSoundNotificationListener() = default;
    virtual void OnNextSound(const std::shared_ptr<TSoundInstance>& voice) = 0;
    virtual void OnSoundFinished(const std::shared_ptr<TSoundInstance>& voice) = 0;
};

struct TSoundNotification {
    std::shared_ptr<TSoundInstance> voice;
    TSoundNotificationListener* listener = nullptr;
    // Milliseconds of the voice's play clock; 0 means at once (the next-sound call).
    uint32_t dueTime = 0;
};

class TSoundManager {
public:
    // The group number that stands for all groups.
    static constexpr int kAllGroups = -1;
    // How often the sound thread services playing voices: each streaming buffer half lasts
    // longer, and a fade steps without a click.
    static constexpr int kServicePeriodMilliseconds = 30;

    // How the manager makes its device record; the platform layer installs one over the
    // host's audio. Without one the manager runs with no device, every voice silent.
    using TDataFactory = std::unique_ptr<TSoundManagerData> (*)();
    static void SetDataFactory(TDataFactory factory);

    // The installed factory's record, and the sound thread started.
    TSoundManager();
    // A given record (may be null: no device); the thread only when asked, so that a test
    // can run Update itself, and with the given service period.
    TSoundManager(std::unique_ptr<TSoundManagerData> data, bool startThread,
                  int periodMilliseconds = kServicePeriodMilliseconds);
    virtual ~TSoundManager();

    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // The one manager; null before construction and after deletion.
    static TSoundManager* Get();

    // Start-up step once the window exists; nothing to do on our device.
    bool Init() { return true; }

    // The sound device, or null while there is none.
    static TSoundDevice* GetDevice();

    // Master volume for kAllGroups; else the master volume times the group's factor (1 for
    // a group without one). Main thread only, without the mutex.
    float GetVolume(int group) const;
    // Master volume times the group's factor when it has one (also for kAllGroups): the value
    // handed to voices.
    float GetEffectiveVolume(int group);
    void SetVolume(float volume);
    void SetGroupVolume(int group, float factor);
    void ApplyVolumes();

    // Adds the voice and wakes the sound thread, which gives it its first fill at once.
    void AddInstance(const std::shared_ptr<TSoundInstance>& voice);
    void PauseGroup(bool paused, int group);
    // Stops every voice of the group (kAllGroups: every voice) at once and drops them.
    void KillGroup(int group);
    // Stops every voice of the sound at once and drops them.
    void KillSound(const std::shared_ptr<TSound>& sound);
    // Makes the voice refer to another sound (a voice moving on in its stream queue).
    void SetInstanceSound(const std::shared_ptr<TSoundInstance>& voice,
                          const std::shared_ptr<TSound>& sound);

    // The pause applied to every voice while the game window is inactive or the device
    // changes. Nothing when unchanged.
    void SetSystemPause(bool paused);
    bool GetSystemPause() const { return systemPause_; }

    // The sound thread's step: drops finished voices, applies volumes, refills buffers.
    void Update();
    unsigned GetUpdateCount() const { return updates_.load(); }
    // A voice's command changed what the thread has to do (it started, resumed or ended):
    // the thread services the voices now. Any thread.
    void Wake();
    TSoundThread& GetThread() { return *thread_; }

    void PostNotification(const TSoundNotification& notification);
    // The main thread's per-frame step: every second call delivers queued notifications.
    void Service();
    void ProcessCallbacks();
    unsigned GetCallbackRuns() const { return callbackRuns_; }

    // Voices in the set.
    size_t GetInstanceCount();
    bool HasInstance(const std::shared_ptr<TSoundInstance>& voice);

private:
    // Visits the voices that match under the mutex; with `remove` each visited voice leaves
    // the set.
    template <class Match, class Visit>
    void ForMatching(Match match, bool remove, Visit visit);

    std::deque<std::unique_ptr<TSoundNotification>> notifications_;
    std::unique_ptr<TSoundManagerData> data_;
    bool systemPause_ = false;
    std::unique_ptr<TSoundThread> thread_;
    float masterVolume_ = 1.0f;
    std::map<int, float> groupFactors_;
    std::set<std::shared_ptr<TSoundInstance>, std::owner_less<std::shared_ptr<TSoundInstance>>>
        voices_;
    std::unique_ptr<TMutex> mutex_;
    bool secondCall_ = false;
    unsigned callbackRuns_ = 0;
    std::atomic<unsigned> updates_{0};
};

}  // namespace KS50
