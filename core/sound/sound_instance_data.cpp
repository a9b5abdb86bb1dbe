#include "core/sound/sound_instance_data.h"

#include <algorithm>
#include <cstring>

#include "core/debug/log.h"
#include "core/sound/sound.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "core/window/clock.h"

namespace KS50 {

namespace {

constexpr const char* kUnit = "soundinstancedata";
constexpr const char* kNoDevice =
    "Warning: No DirectSound handle found. No sound device on system?";
constexpr uint32_t kCursorUnknown = 0xFFFFFFFF;

// The numbers that name each device call site in "DX Error" lines; they stay fixed so that
// log lines compare across versions.
enum TSite : int {
    kSiteCreateBuffer = 128,
    kSiteRestartStop = 252,
    kSiteGetPosition = 307,
    kSitePlayFilled = 348,
    kSiteStopAtEnd = 360,
    kSiteLock = 389,
    kSiteUnlock = 402,
    kSitePlayAfterFill = 410,
    kSiteKillStop = 434,
    kSiteGetStatus = 482,
    kSiteRestore = 485,
    kSiteSetVolume = 487,
    kSitePauseStop = 545,
    kSiteResumePlay = 552,
};

// Every refill decodes here before the copy into the device buffer. Only the sound thread
// refills, so one buffer serves every voice and no refill allocates.
uint8_t g_scratch[TSoundInstanceData::kHalfBytes];

void Check(TSoundResult result, int site) {
    if (result != kSoundOk) {
        LogSoundDeviceError(result, kUnit, site);
    }
}

// The device's attenuation for a linear volume: linear in hundredths of a decibel, exactly 0
// giving silence; kept in the device's range, so a product above 1 plays at full level.
long AttenuationFor(float volume) {
    if (volume == 0.0f) {
        return kSoundVolumeMin;
    }
    const long attenuation = static_cast<long>((volume - 1.0f) * 5000.0f);
    return std::clamp(attenuation, kSoundVolumeMin, kSoundVolumeMax);
}

}  // namespace

// --- TSoundFade ---

TSoundFade::TSoundFade(float seconds, float startFactor, float endFactor, bool stopAtEnd,
                       bool pauseAtEnd)
    : clock_(TClock::Create()),
      duration_(seconds),
      startFactor_(startFactor),
      endFactor_(endFactor),
      stopAtEnd_(stopAtEnd),
      pauseAtEnd_(pauseAtEnd) {
    clock_->Start();
}

bool TSoundFade::Evaluate(float* factor) {
    const float t = static_cast<float>(clock_->GetTime()) / 1000.0f;
    if (duration_ < t) {
        *factor = endFactor_;
        return false;
    }
    const float k = t / duration_;
    *factor = startFactor_ * (1.0f - k) + k * endFactor_;
    return true;
}

// --- TSoundSpooler ---

TSoundSpooler::TSoundSpooler(std::shared_ptr<TSound> sound,
                             std::shared_ptr<TSoundDataSource> source) {
    queue_.push_back({std::move(sound), std::move(source)});
}

TSoundSpooler::~TSoundSpooler() = default;

void TSoundSpooler::Enqueue(std::shared_ptr<TSound> sound,
                            std::shared_ptr<TSoundDataSource> source) {
    queue_.push_back({std::move(sound), std::move(source)});
}

bool TSoundSpooler::Fill(uint32_t count, uint8_t* destination, uint32_t* written, bool loop) {
    std::memset(destination, 0, count);
    *written = 0;
    bool ended = queue_.empty();
    while (count > 0 && !ended) {
        TSoundDataSource* source = queue_.front().source.get();
        const uint64_t total = source != nullptr ? source->GetTotalLength() : 0;
        const bool fromStart = position_ == 0;
        uint32_t n = count;
        if (uint64_t(position_) + count >= total) {
            n = total > position_ ? uint32_t(total - position_) : 0;
            ended = true;
        }
        const uint32_t r =
            (source != nullptr && n > 0) ? source->Read(destination + *written, position_, n) : 0;
        if (r < n) {
            n = r;
            ended = true;
        }
        position_ += n;
        *written += n;
        count -= n;
        if (!ended) {
            continue;
        }
        // A looping stream that gives nothing from its very start would loop here for ever
        // on the sound thread; it ends instead.
        if (loop && !(fromStart && n == 0)) {
            ended = false;
            position_ = 0;
        } else {
            ended = !MoveToNextEntry();
        }
    }
    return !ended;
}

bool TSoundSpooler::MoveToNextEntry() {
    queue_.pop_front();
    position_ = 0;
    const bool further = !queue_.empty();
    std::shared_ptr<TSoundInstance> owner = owner_.lock();
    TSoundManager* manager = TSoundManager::Get();
    if (!owner || manager == nullptr) {
        return further;
    }
    if (further) {
        manager->SetInstanceSound(owner, queue_.front().sound);
    }
    if (listener_ != nullptr) {
        TSoundNotification notification;
        notification.voice = owner;
        notification.listener = listener_;
        if (!further) {
            std::shared_ptr<TSound> sound = owner->GetSound();
            notification.dueTime = sound ? uint32_t(sound->GetLength() * 1000.0f) : 0;
        }
        manager->PostNotification(notification);
    }
    return further;
}

float TSoundSpooler::GetTotalDuration() const {
    float seconds = 0.0f;
    for (const TEntry& entry : queue_) {
        if (entry.source) {
            seconds += entry.source->GetDuration();
        }
    }
    return seconds;
}

std::shared_ptr<TSoundDataSource> TSoundSpooler::GetFrontSource() const {
    return queue_.empty() ? nullptr : queue_.front().source;
}

int TSoundSpooler::GetSampleRate() const {
    std::shared_ptr<TSoundDataSource> source = GetFrontSource();
    return source ? source->GetSampleRate() : 0;
}

int TSoundSpooler::GetChannels() const {
    std::shared_ptr<TSoundDataSource> source = GetFrontSource();
    return source ? source->GetChannels() : 0;
}

// --- TSoundInstanceData ---

TSoundInstanceData::TSoundInstanceData(std::shared_ptr<TClock> clock,
                                       std::shared_ptr<TSoundDataSource> source,
                                       std::shared_ptr<TSound> sound, bool looping)
    : TSoundSpooler(std::move(sound), std::move(source)),
      looping_(looping),
      clock_(std::move(clock)) {
    TSoundDevice* device = TSoundManager::GetDevice();
    if (device == nullptr) {
        Log(kNoDevice);
        return;
    }
    const TSoundResult result =
        device->CreateBuffer(GetChannels(), GetSampleRate(), kBufferBytes, &buffer_);
    if (result != kSoundOk) {
        LogSoundDeviceError(result, kUnit, kSiteCreateBuffer);
        buffer_.reset();
        return;
    }
    prime_ = true;
}

TSoundInstanceData::~TSoundInstanceData() {
    TLock lock(mutex_);
    Stop(0.0f);
    buffer_.reset();
}

bool TSoundInstanceData::Service(bool force) {
    TLock lock(mutex_);
    if (!buffer_) {
        // Nothing plays, so the play clock stands in for the play cursor: a one-shot is over
        // once its clock has passed its length.
        const bool within = float(clock_->GetTime()) <= GetTotalDuration() * 1000.0f;
        if (!within && !looping_) {
            done_ = true;
        }
        return within;
    }
    if (!playing_) {
        return false;
    }
    uint32_t play = kCursorUnknown;
    uint32_t write = kCursorUnknown;
    Check(buffer_->GetCurrentPosition(&play, &write), kSiteGetPosition);

    int target = 1;
    if (!prime_ && !force) {
        if (write < kHalfBytes) {
            if (play > kHalfBytes) {
                // The write cursor has wrapped past the buffer's end while half 2 still
                // plays: neither half is free yet.
                return true;
            }
            target = 2;
        } else if (play <= kHalfBytes) {
            return true;  // the play cursor has not yet crossed into half 2
        }
    }
    if (target == lastFilledHalf_) {
        if (prime_) {
            prime_ = false;
            Check(buffer_->Play(true), kSitePlayFilled);
        }
        return true;
    }
    if (exhausted_ && endHalf_ != 0 && endHalf_ != target) {
        // The half of silence after the stream's end is playing now: the sound is over.
        done_ = true;
        StopBuffer(kSiteStopAtEnd);
        return false;
    }

    lastFilledHalf_ = target;
    uint32_t written = 0;
    exhausted_ = !Fill(kHalfBytes, g_scratch, &written, looping_);
    if (written == 0) {
        endHalf_ = target;
    }
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    const TSoundResult locked = buffer_->Lock(uint32_t(target - 1) * kHalfBytes, kHalfBytes, &first,
                                              &firstBytes, &second, &secondBytes);
    if (locked != kSoundOk) {
        LogSoundDeviceError(locked, kUnit, kSiteLock);
        return false;
    }
    // The scratch holds silence after the written bytes, so the whole half is copied.
    std::memcpy(first, g_scratch, std::min(firstBytes, kHalfBytes));
    Check(buffer_->Unlock(), kSiteUnlock);
    if (prime_) {
        prime_ = false;
        Check(buffer_->Play(true), kSitePlayAfterFill);
    }
    return true;
}

void TSoundInstanceData::Rewind() {
    TLock lock(mutex_);
    position_ = 0;
    exhausted_ = GetTotalDuration() <= 0.0f;
}

void TSoundInstanceData::SetPlaying(bool playing) {
    TLock lock(mutex_);
    playing_ = playing;
}

void TSoundInstanceData::SetGroupVolume(float volume) {
    TLock lock(mutex_);
    groupVolume_ = volume;
    ApplyDeviceVolume();
}

void TSoundInstanceData::SetVolume(float volume) {
    TLock lock(mutex_);
    ownVolume_ = std::clamp(volume, 0.0f, 1.0f);
    ApplyDeviceVolume();
}

void TSoundInstanceData::ApplyDeviceVolume() {
    float factor = 1.0f;
    if (fade_ && !fade_->Evaluate(&factor)) {
        const bool stop = fade_->StopsAtEnd();
        const bool pause = fade_->PausesAtEnd();
        fade_.reset();
        if (stop) {
            Stop(0.0f);
        } else if (pause) {
            Pause(true, 0.0f);
        }
    }
    attenuation_ = AttenuationFor(groupVolume_ * factor * ownVolume_);
    if (!buffer_) {
        return;
    }
    uint32_t status = 0;
    Check(buffer_->GetStatus(&status), kSiteGetStatus);
    if (status == kSoundStatusBufferLost) {
        Check(buffer_->Restore(), kSiteRestore);
    }
    Check(buffer_->SetVolume(attenuation_), kSiteSetVolume);
}

void TSoundInstanceData::Start(bool restart, float fadeIn, bool startPaused) {
    TLock lock(mutex_);
    fade_.reset();
    if (fadeIn > 0.0f) {
        fade_ = std::make_unique<TSoundFade>(fadeIn, 0.0f, 1.0f, false, false);
    }
    ApplyDeviceVolume();
    if (restart) {
        if (buffer_) {
            Check(buffer_->Stop(), kSiteRestartStop);
            // A stopped buffer is not playing: the first fill starts it again.
            playing_ = false;
        }
        Rewind();
    }
    if (buffer_ && !playing_) {
        prime_ = true;
        playing_ = !startPaused;
    }
}

void TSoundInstanceData::Stop(float fadeOut) {
    TLock lock(mutex_);
    fade_.reset();
    if (!buffer_ || !playing_) {
        done_ = true;
    } else if (fadeOut > 0.0f) {
        // The first fill waits for the fade's end: arming it now would refill the half that
        // is playing under the fade.
        fade_ = std::make_unique<TSoundFade>(fadeOut, 1.0f, 0.0f, true, false);
        return;
    } else {
        StopBuffer(kSiteKillStop);
        done_ = true;
    }
    prime_ = true;
}

void TSoundInstanceData::Pause(bool paused, float fade) {
    TLock lock(mutex_);
    fade_.reset();
    if (!paused) {
        // A voice that is over stays over; one whose first fill has not come yet lets the
        // next Service fill and start it.
        if (buffer_ && !done_) {
            if (!prime_) {
                Check(buffer_->Play(true), kSiteResumePlay);
            }
            playing_ = true;
        }
        return;
    }
    if (fade > 0.0f) {
        fade_ = std::make_unique<TSoundFade>(fade, 1.0f, 0.0f, false, true);
        return;
    }
    if (buffer_ && playing_) {
        StopBuffer(kSitePauseStop);
    }
    playing_ = false;
}

void TSoundInstanceData::StopBuffer(int site) {
    Check(buffer_->Stop(), site);
    playing_ = false;
}

bool TSoundInstanceData::IsDone() {
    TLock lock(mutex_);
    return done_;
}

long TSoundInstanceData::GetAttenuation() {
    TLock lock(mutex_);
    return attenuation_;
}

}  // namespace KS50
