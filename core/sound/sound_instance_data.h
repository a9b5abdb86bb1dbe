// The device side of one voice: a streaming buffer of 524,288 bytes used as a ring of two
// halves, refilled by the sound thread from the voice's sound source (the spooler part), and
// the volume, fade, start, stop and pause controls of that buffer.
//
// The buffer always plays looping; the stream decides what it plays. The sound thread's
// `Service` refills the half that is not playing; a stream that ends leaves a half of silence
// behind it, and once that half plays the voice is done.
//
// Every operation holds the voice's own mutex. The sound thread calls in while holding the
// manager's, so the order is always manager, then voice, then the mixer inside the device.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "core/sound/sound_device.h"
#include "core/thread/mutex.h"

namespace KS50 {

class TClock;
class TSound;
class TSoundDataSource;
class TSoundInstance;
class TSoundNotificationListener;

// A linear volume ramp in time, stepped whenever the device volume is recomputed.
class TSoundFade {
public:
    TSoundFade(float seconds, float startFactor, float endFactor, bool stopAtEnd, bool pauseAtEnd);

    // The factor now; false (with the end factor) once the fade has run its time.
    bool Evaluate(float* factor);
    bool StopsAtEnd() const { return stopAtEnd_; }
    bool PausesAtEnd() const { return pauseAtEnd_; }

private:
    std::shared_ptr<TClock> clock_;
    float duration_;
    float startFactor_;
    float endFactor_;
    bool stopAtEnd_;
    bool pauseAtEnd_;
};

// Reads a voice's PCM bytes from the sources of its stream queue.
class TSoundSpooler {
public:
    TSoundSpooler(std::shared_ptr<TSound> sound, std::shared_ptr<TSoundDataSource> source);
    virtual ~TSoundSpooler();

    void SetOwner(std::weak_ptr<TSoundInstance> owner) { owner_ = std::move(owner); }
    // Who hears when the voice moves on to its next queued sound or ends; none by default.
    void SetListener(TSoundNotificationListener* listener) { listener_ = listener; }
    // Queues a further sound to play after the ones queued.
    void Enqueue(std::shared_ptr<TSound> sound, std::shared_ptr<TSoundDataSource> source);

    // Writes `count` bytes to `destination` (silence after the stream), `written` of them from
    // the stream. A looping stream starts again from its beginning within the same fill. False
    // once the queue has run out.
    bool Fill(uint32_t count, uint8_t* destination, uint32_t* written, bool loop);

    // Seconds of every queued source together.
    float GetTotalDuration() const;
    std::shared_ptr<TSoundDataSource> GetFrontSource() const;
    int GetSampleRate() const;
    int GetChannels() const;

protected:
    struct TEntry {
        std::shared_ptr<TSound> sound;
        std::shared_ptr<TSoundDataSource> source;
    };

    std::deque<TEntry> queue_;
    uint32_t position_ = 0;  // in the first entry's source
    TSoundNotificationListener* listener_ = nullptr;
    std::weak_ptr<TSoundInstance> owner_;

private:
    // Drops the finished first entry and tells the manager and the listener; true while a
    // further entry remains.
    bool MoveToNextEntry();
};

class TSoundInstanceData : public TSoundSpooler {
public:
    static constexpr uint32_t kBufferBytes = 524288;
    static constexpr uint32_t kHalfBytes = kBufferBytes / 2;

    // Makes the voice's buffer on the manager's device in the format of the source; without a
    // device (or when the buffer cannot be made) the voice works on its flags alone.
    TSoundInstanceData(std::shared_ptr<TClock> clock, std::shared_ptr<TSoundDataSource> source,
                       std::shared_ptr<TSound> sound, bool looping);
    ~TSoundInstanceData() override;

    TSoundInstanceData(const TSoundInstanceData&) = delete;
    TSoundInstanceData& operator=(const TSoundInstanceData&) = delete;

    // The sound thread's step: refills the half that is not playing, starts the buffer after
    // its first fill and notices the end of the stream. `force` refills half 1 now.
    bool Service(bool force);

    void Rewind();
    void SetPlaying(bool playing);

    // The manager's volume for the voice's group; also steps a running fade.
    void SetGroupVolume(float volume);
    // The voice's own volume, clamped to 0..1.
    void SetVolume(float volume);
    // Starts from the stream's beginning (with `restart`) after a fade-in; `startPaused` arms
    // the first fill without starting, for a voice that starts under the system pause.
    void Start(bool restart, float fadeIn, bool startPaused = false);
    void Stop(float fadeOut);
    void Pause(bool paused, float fade);

    bool IsDone();
    bool HasBuffer() const { return buffer_ != nullptr; }
    // The last attenuation handed to the device, in hundredths of a decibel.
    long GetAttenuation();

private:
    void ApplyDeviceVolume();
    void StopBuffer(int site);

    float groupVolume_ = 1.0f;
    float ownVolume_ = 1.0f;
    std::unique_ptr<TSoundFade> fade_;
    int lastFilledHalf_ = 2;
    int endHalf_ = 0;  // the half filled with nothing but silence after the stream ended
    std::unique_ptr<TSoundBuffer> buffer_;
    bool prime_ = false;
    bool playing_ = false;
    bool done_ = false;
    bool looping_;
    bool exhausted_ = false;
    long attenuation_ = kSoundVolumeMax;
    TMutex mutex_;
    std::shared_ptr<TClock> clock_;
};

}  // namespace KS50
