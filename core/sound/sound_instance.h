// TSoundInstance: one playing voice of a sound. `TSound::Play` makes and starts it and hands
// it to the manager, whose thread services it (once a period) until it is done; the game holds it
// to pause, re-volume or kill it. Two pauses meet here: the user's (the game's) and the
// system's (the application in the background); the voice plays only when neither holds it.
#pragma once

#include <atomic>
#include <memory>

#include "core/text/string.h"

namespace KS50 {

class TClock;
class TSound;
class TSoundInstanceData;

class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
public:
    // With the setting `warnondeadsound` on, the voice holds its sound only weakly (and its
    // file name for the log line): a grouped or looping voice whose sound died is killed.
    TSoundInstance(const std::shared_ptr<TSound>& sound, bool looping);
    virtual ~TSoundInstance();

    TSoundInstance(const TSoundInstance&) = delete;
    TSoundInstance& operator=(const TSoundInstance&) = delete;

    // Gives the device side its weak reference to this voice; once, after the first shared
    // pointer exists.
    void AttachOwner();

    // Starts from the beginning, fading in over `fadeIn` seconds; under the system pause it
    // stays silent until the pause is lifted.
    void Start(float fadeIn);
    // Stops at once, or after a fade-out; the voice is then done. Kill is final.
    void Kill(float fadeOut);
    void Pause(bool paused, float fade);
    void SetSystemPause(bool paused);
    void SetVolume(float volume);
    void SetGroupVolume(float volume);
    // The streaming step (sound thread).
    void Update();
    bool IsDonePlaying();

    int GetGroup() const;
    std::shared_ptr<TSound> GetSound() const;
    // Makes the voice refer to another sound, in the voice's ownership mode.
    void SetSound(const std::shared_ptr<TSound>& sound);
    bool IsLooping() const { return looping_; }
    bool IsUserPaused() const { return userPaused_; }
    bool IsSystemPaused() const { return systemPaused_; }
    const std::shared_ptr<TClock>& GetClock() const { return clock_; }
    TSoundInstanceData& GetData() { return *data_; }

private:
    // True for a killed voice, which a pause request stops at once.
    bool HandledAsKilled(bool paused);
    void PauseClock(bool paused);

    bool userPaused_ = false;
    bool systemPaused_ = false;
    // Also set on the sound thread, when a voice whose sound died is killed there.
    std::atomic<bool> killed_{false};
    bool looping_;
    bool weakOwnership_;
    int group_;
    std::shared_ptr<TClock> clock_;
    std::weak_ptr<TSound> weakSound_;
    TString soundName_;
    std::shared_ptr<TSound> sound_;
    std::unique_ptr<TSoundInstanceData> data_;
};

}  // namespace KS50
