/*
 * Keeps the playing voices in a set that the sound thread walks in Update, dropping finished ones,
 * then setting volumes and refilling the rest. A refill that reaches the end of a stream posts a
 * notification, which waits in a queue until Service delivers it. Voices call back into the
 * manager during such a walk, so the mutex has to be recursive.
 */
#include "core/sound/sound_manager.h"

#include "core/sound/sound.h"
#include "core/sound/sound_device.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_thread.h"
#include "core/thread/mutex.h"
#include "core/window/clock.h"

namespace KS50 {

namespace {
TSoundManager* instance = nullptr;
TSoundManager::TDataFactory g_dataFactory = nullptr;
// Voices read it when they make their buffers, possibly off the main thread.
std::atomic<TSoundDevice*> g_device{nullptr};

std::unique_ptr<TSoundManagerData> MakeData() {
    return g_dataFactory != nullptr ? g_dataFactory() : nullptr;
}

// Calls the record's listener when it is due; true when the record must wait for a later call.
// Records whose sound is gone, or without a listener, are dropped unheard.
bool Deliver(const TSoundNotification& record) {
    const std::shared_ptr<TSoundInstance>& voice = record.voice;
    if (!voice || !voice->GetSound() || record.listener == nullptr) {
        return false;
    }
    if (record.dueTime == 0) {
        record.listener->OnNextSound(voice);
        return false;
    }
    // The record of an ending voice is posted when its last bytes are read, before they are heard,
    // so it waits for the play clock. A sound of 2.5 seconds is due at 2500: at 2400 the record is
    // kept, at 2500 it is delivered.
    if (uint32_t(voice->GetClock()->GetTime()) < record.dueTime) {
        return true;
    }
    record.listener->OnSoundFinished(voice);
    return false;
}
}  // namespace

void TSoundManager::SetDataFactory(TDataFactory factory) {
    g_dataFactory = factory;
}

TSoundManager::TSoundManager() : TSoundManager(MakeData(), true) {}

TSoundManager::TSoundManager(std::unique_ptr<TSoundManagerData> data, bool startThread,
                             int periodMilliseconds)
    : mutex_(std::make_unique<TMutex>()) {
    // The pointer and the device are set before the thread starts, because voices serviced there
    // reach the manager through Get.
    instance = this;
    data_ = std::move(data);
    g_device.store(data_ ? data_->GetDevice() : nullptr);
    thread_ = std::make_unique<TSoundThread>(this, periodMilliseconds);
    if (startThread) {
        thread_->Start(0);
    }
}

TSoundManager::~TSoundManager() {
    // The thread goes first: it works on everything below.
    thread_->Stop();
    thread_.reset();
    // The Wake at the end of KillGroup finds thread_ null by now and does nothing.
    KillGroup(kAllGroups);
    notifications_.clear();
    voices_.clear();
    // Voices that outlive the manager find no device and release nothing through it.
    g_device.store(nullptr);
    data_.reset();
    if (instance == this) {
        instance = nullptr;
    }
}

TSoundManager* TSoundManager::Get() {
    return instance;
}

TSoundDevice* TSoundManager::GetDevice() {
    return g_device.load();
}

float TSoundManager::GetVolume(int group) const {
    if (group == kAllGroups) {
        return masterVolume_;
    }
    auto found = groupFactors_.find(group);
    return found != groupFactors_.end() ? masterVolume_ * found->second : masterVolume_;
}

float TSoundManager::GetEffectiveVolume(int group) {
    TLock lock(*mutex_);
    auto found = groupFactors_.find(group);
    return found != groupFactors_.end() ? masterVolume_ * found->second : masterVolume_;
}

void TSoundManager::SetVolume(float volume) {
    {
        TLock lock(*mutex_);
        masterVolume_ = volume;
    }
    ApplyVolumes();
}

void TSoundManager::SetGroupVolume(int group, float factor) {
    {
        TLock lock(*mutex_);
        // Kept even while the group has no voices; a voice added later gets the factor in Update.
        groupFactors_[group] = factor;
    }
    ApplyVolumes();
}

void TSoundManager::ApplyVolumes() {
    TLock lock(*mutex_);
    for (const auto& voice : voices_) {
        voice->SetGroupVolume(GetEffectiveVolume(voice->GetGroup()));
    }
}

void TSoundManager::AddInstance(const std::shared_ptr<TSoundInstance>& voice) {
    if (!voice) {
        return;
    }
    {
        TLock lock(*mutex_);
        // The set compares ownership, so adding a voice twice leaves one entry.
        voices_.insert(voice);
    }
    Wake();
}

void TSoundManager::Wake() {
    if (thread_) {
        thread_->Wake();
    }
}

template <class Match, class Visit>
void TSoundManager::ForMatching(Match match, bool remove, Visit visit) {
    TLock lock(*mutex_);
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (match(**it)) {
            visit(**it);
            if (remove) {
                // Erasing may destroy the voice, so the visit has to come first.
                it = voices_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

namespace {
auto InGroup(int group) {
    return [group](TSoundInstance& voice) {
        return group == TSoundManager::kAllGroups || voice.GetGroup() == group;
    };
}
// No fade here: a voice's fade is stepped by the volume calls of Update, which no longer reach it
// once it has left the set.
void KillNow(TSoundInstance& voice) {
    voice.Kill(0.0f);
}
}  // namespace

// Sets the same flag as a pause of the single voice, so resuming a group also resumes voices the
// game had paused one by one.
void TSoundManager::PauseGroup(bool paused, int group) {
    ForMatching(InGroup(group), false,
                [paused](TSoundInstance& voice) { voice.Pause(paused, 0.0f); });
    Wake();
}

void TSoundManager::KillGroup(int group) {
    ForMatching(InGroup(group), true, &KillNow);
    Wake();
}

void TSoundManager::KillSound(const std::shared_ptr<TSound>& sound) {
    // A null sound would otherwise match voices whose own sound is gone.
    if (!sound) {
        return;
    }
    ForMatching([&sound](TSoundInstance& voice) { return voice.GetSound() == sound; }, true,
                &KillNow);
    Wake();
}

void TSoundManager::SetInstanceSound(const std::shared_ptr<TSoundInstance>& voice,
                                     const std::shared_ptr<TSound>& sound) {
    if (voice) {
        voice->SetSound(sound);
    }
}

void TSoundManager::SetSystemPause(bool paused) {
    if (paused == systemPause_) {
        return;
    }
    // Stored before the walk so that a voice starting from here on reads the new state.
    systemPause_ = paused;
    ForMatching(InGroup(kAllGroups), false,
                [paused](TSoundInstance& voice) { voice.SetSystemPause(paused); });
    Wake();
}

void TSoundManager::Update() {
    TLock lock(*mutex_);
    updates_.fetch_add(1);
    for (auto it = voices_.begin(); it != voices_.end();) {
        TSoundInstance& voice = **it;
        if (voice.IsDonePlaying()) {
            // The set's reference goes; a voice nobody else holds is destroyed here, on the
            // sound thread, which releases its buffer.
            it = voices_.erase(it);
            continue;
        }
        // Also steps a running fade. If a fade-out ends here, the voice is marked done and leaves
        // the set on the next Update.
        voice.SetGroupVolume(GetEffectiveVolume(voice.GetGroup()));
        voice.Update();
        ++it;
    }
}

void TSoundManager::PostNotification(const TSoundNotification& notification) {
    TLock lock(*mutex_);
    // The copy shares ownership of the voice, which therefore lives until delivery even if Update
    // drops it first.
    notifications_.push_back(std::make_unique<TSoundNotification>(notification));
}

void TSoundManager::Service() {
    secondCall_ = !secondCall_;
    if (!secondCall_) {
        ProcessCallbacks();
    }
}

void TSoundManager::ProcessCallbacks() {
    ++callbackRuns_;
    mutex_->Lock();
    // The count is fixed up front, so a record put back at the end waits for the next run instead
    // of being tried again in this one. Callers must not hold the mutex: it is recursive, and one
    // Unlock would not free it for the listeners.
    size_t left = notifications_.size();
    while (left-- > 0 && !notifications_.empty()) {
        std::unique_ptr<TSoundNotification> record = std::move(notifications_.front());
        notifications_.pop_front();
        // Listeners run without the manager's mutex: they may well call back in.
        mutex_->Unlock();
        const bool keep = Deliver(*record);
        mutex_->Lock();
        if (keep) {
            notifications_.push_back(std::move(record));
        }
    }
    mutex_->Unlock();
}

size_t TSoundManager::GetInstanceCount() {
    TLock lock(*mutex_);
    // Includes paused voices, and finished ones that Update has not dropped yet.
    return voices_.size();
}

bool TSoundManager::HasInstance(const std::shared_ptr<TSoundInstance>& voice) {
    TLock lock(*mutex_);
    return voices_.count(voice) != 0;
}

}  // namespace KS50
