/*
 * Turns game commands into calls on the voice's TSoundInstanceData, which drives the buffer under
 * its own mutex, and keeps the pause and kill flags that decide which commands get through. The
 * play clock runs alongside, because due notifications and voices without a buffer are timed on
 * it. The manager asks IsDonePlaying before it refills a voice.
 */
#include "core/sound/sound_instance.h"

#include "core/debug/log.h"
#include "core/settings/settings_flag.h"
#include "core/sound/sound.h"
#include "core/sound/sound_instance_data.h"
#include "core/sound/sound_manager.h"
#include "core/text/format.h"
#include "core/window/clock.h"

namespace KS50 {

namespace {
constexpr const char* kWarnOnDeadSoundKey = "warnondeadsound";
constexpr const char* kNoOwner =
    "TSoundInstance[%p:%s]::IsDonePlaying() notices no owner - calls Kill.";

// A voice that starts or resumes wants its buffer filled now, not at the next period.
void WakeSoundThread() {
    if (TSoundManager* manager = TSoundManager::Get()) {
        manager->Wake();
    }
}
}  // namespace

TSoundInstance::TSoundInstance(const std::shared_ptr<TSound>& sound, bool looping)
    : looping_(looping),
      weakOwnership_(settings_flag(kWarnOnDeadSoundKey)),
      group_(sound ? sound->GetGroup() : 0),
      clock_(TClock::Create()) {
    SetSound(sound);
    data_ = std::make_unique<TSoundInstanceData>(clock_, sound ? sound->GetDataSource() : nullptr,
                                                 sound, looping);
}

TSoundInstance::~TSoundInstance() {
    data_.reset();  // stops and releases the buffer first
}

void TSoundInstance::AttachOwner() {
    // The data object belongs to this voice, so a strong reference back would keep both alive for
    // ever.
    data_->SetOwner(weak_from_this());
}

void TSoundInstance::SetSound(const std::shared_ptr<TSound>& sound) {
    if (weakOwnership_) {
        weakSound_ = sound;
        soundName_ = sound ? sound->GetFileName() : TString();
        sound_.reset();
    } else {
        sound_ = sound;
    }
}

void TSoundInstance::Start(float fadeIn) {
    TSoundManager* manager = TSoundManager::Get();
    // The manager passes on only changes of its pause, so a starting voice fetches the current
    // state itself, before the data object is told whether to start paused.
    SetSystemPause(manager != nullptr && manager->GetSystemPause());
    data_->Start(true, fadeIn, systemPaused_);
    userPaused_ = false;
    clock_->Stop();
    clock_->Start();
    // A voice that starts under the system pause is not heard, so its time does not run.
    if (systemPaused_) {
        clock_->Pause();
    }
    WakeSoundThread();
}

void TSoundInstance::Kill(float fadeOut) {
    // Without this flag a resume during the fade-out would drop the fade and let the voice play
    // on.
    killed_ = true;
    data_->Stop(fadeOut);
}

bool TSoundInstance::HandledAsKilled(bool paused) {
    // A killed voice may still be fading out: a pause ends it now, a resume changes nothing.
    if (killed_ && paused) {
        Kill(0.0f);
    }
    return killed_;
}

void TSoundInstance::Pause(bool paused, float fade) {
    if (HandledAsKilled(paused)) {
        return;
    }
    // A repeated request must not reach the data object, where it would drop a running fade.
    if (paused == userPaused_) {
        return;
    }
    userPaused_ = paused;
    if (systemPaused_) {
        return;  // the device stays paused; the user's flag counts once the system's lifts
    }
    data_->Pause(paused, fade);
    PauseClock(paused);
    if (!paused) {
        WakeSoundThread();
    }
}

void TSoundInstance::SetSystemPause(bool paused) {
    if (HandledAsKilled(paused)) {
        return;
    }
    if (paused == systemPaused_) {
        return;
    }
    systemPaused_ = paused;
    if (!userPaused_) {
        data_->Pause(paused, 0.0f);
    }
    PauseClock(paused);
}

// Callers set their own flag first, since the clock resumes only with both clear. After user
// pause, system pause and user resume, it waits for the system pause to lift.
void TSoundInstance::PauseClock(bool paused) {
    if (paused) {
        clock_->Pause();
    } else if (!userPaused_ && !systemPaused_) {
        clock_->Start();
    }
}

void TSoundInstance::SetVolume(float volume) {
    data_->SetVolume(volume);
}

void TSoundInstance::SetGroupVolume(float volume) {
    data_->SetGroupVolume(volume);
}

void TSoundInstance::Update() {
    data_->Service(false);
}

bool TSoundInstance::IsDonePlaying() {
    if (weakOwnership_ && (GetGroup() != 0 || looping_) && weakSound_.expired()) {
        Log(Format(kNoOwner, static_cast<const void*>(this), soundName_));
        Kill(0.0f);
        return true;
    }
    return data_->IsDone();
}

// Falls back to the group noted at construction when no sound can be reached; SetSound leaves that
// number alone.
int TSoundInstance::GetGroup() const {
    std::shared_ptr<TSound> sound = weakOwnership_ ? weakSound_.lock() : sound_;
    return sound ? sound->GetGroup() : group_;
}

std::shared_ptr<TSound> TSoundInstance::GetSound() const {
    if (std::shared_ptr<TSound> sound = weakSound_.lock()) {
        return sound;
    }
    return sound_;
}

}  // namespace KS50
