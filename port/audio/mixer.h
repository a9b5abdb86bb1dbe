// The sound mixer: buffers of 16-bit PCM with the controls of a DirectSound 8 secondary buffer
// (lock and unlock, play looping or once, stop keeping the position, volume, pan, frequency,
// play and write cursors), mixed into one 16-bit stereo stream. An output backend (port/audio/
// sdl) pulls that stream; a test pulls it by hand with `Mix`.
//
// Volume and pan are attenuations in hundredths of a decibel, as DirectSound counts them: the
// gain is 10^(a / 2000) and -10000 is silence. Volume changes on a playing buffer glide over
// 5 ms, so a fade stepped every 30 ms does not click. Sums saturate at the 16-bit limits.
//
// One lock guards the mixer and all its buffers. The output's callback takes only that lock,
// and every caller takes it last, after its own locks, so the two can never deadlock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace port::audio {

// Result codes, numbered like the system's so the framework's error texts name them.
enum class Result : uint32_t {
    Ok = 0,
    InvalidArg = 0x80070057u,
    OutOfMemory = 0x8007000Eu,
    Fail = 0x80004005u,
};

inline constexpr int kMinVolume = -10000;  // silence
inline constexpr int kMaxVolume = 0;       // full level
inline constexpr int kMinPan = -10000;     // right channel silent
inline constexpr int kMaxPan = 10000;      // left channel silent
inline constexpr int kMinFrequency = 100;
inline constexpr int kMaxFrequency = 200000;
inline constexpr int kOutputChannels = 2;

// Bits of `Buffer::GetStatus`.
namespace status {
inline constexpr uint32_t Playing = 0x1;
inline constexpr uint32_t BufferLost = 0x2;
inline constexpr uint32_t Looping = 0x4;
}  // namespace status

// Samples are 16-bit signed, little-endian, interleaved by channel.
struct BufferFormat {
    int channels = 2;  // 1 or 2
    int sampleRate = 44100;
};

// The gain of an attenuation in hundredths of a decibel, clamped to [kMinVolume, 0]: volumes
// above full level play at full level instead of being refused.
float AttenuationGain(int hundredthsOfDecibel);

class Mixer;

class Buffer {
public:
    // Leaves the mixer; safe whether or not the output still runs.
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Gives write access to `bytes` from `offset`, in at most two pieces (the second from the
    // buffer's start when the range wraps). The mixer's lock is held until `Unlock`, so
    // nothing is mixed from half-written samples; between the two only memory is written.
    Result Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                uint32_t* secondBytes);
    Result Unlock();

    // Plays from the current position, wrapping at the end when looping, else stopping there
    // (and going back to the start).
    Result Play(bool looping);
    // Stops where it is: a later Play continues from here.
    Result Stop();
    Result SetVolume(int hundredthsOfDecibel);
    // Positive attenuates the left channel, negative the right.
    Result SetPan(int pan);
    // Playback rate in Hz (resampled linearly); 0 returns to the buffer's own rate.
    Result SetFrequency(int hertz);
    // The play cursor is the byte the mixer reads next; the write cursor lies one mixing
    // period ahead: bytes from there on are not yet promised to the output.
    Result GetCurrentPosition(uint32_t* play, uint32_t* write);
    Result SetCurrentPosition(uint32_t bytes);
    Result GetStatus(uint32_t* statusBits);
    // Our buffers live in system memory and are never lost; restoring always succeeds.
    Result Restore();

    uint32_t GetSize() const { return size_; }
    const BufferFormat& GetFormat() const { return format_; }

private:
    friend class Mixer;
    Buffer(std::shared_ptr<Mixer> mixer, const BufferFormat& format, uint32_t bytes);

    uint32_t Frames() const { return size_ / BlockAlign(); }
    uint32_t BlockAlign() const { return uint32_t(format_.channels) * 2u; }
    void UpdateTargetGains();
    // Adds `frames` output frames of this buffer to `out`, advancing its position.
    void MixInto(float* out, int frames);
    template <int kChannels, bool kUnitStep>
    void MixRun(float* out, int frames);

    std::shared_ptr<Mixer> mixer_;
    BufferFormat format_;
    uint32_t size_;
    std::vector<int16_t> samples_;

    bool playing_ = false;
    bool looping_ = false;
    bool locked_ = false;
    uint64_t position_ = 0;  // in frames, 32.32 fixed point
    uint64_t step_ = 0;      // frames per output frame, 32.32 fixed point
    int frequency_ = 0;      // 0: the format's own rate
    int volume_ = kMaxVolume;
    int pan_ = 0;
    float gain_[2] = {1.0f, 1.0f};    // applied now
    float target_[2] = {1.0f, 1.0f};  // where a glide ends
    float glideStep_[2] = {0.0f, 0.0f};
    int glideFrames_ = 0;  // output frames left in the glide
};

class Mixer : public std::enable_shared_from_this<Mixer> {
public:
    // The mixer of an output running at `outputRate` that asks for `periodFrames` at a time.
    static std::shared_ptr<Mixer> Create(int outputRate, int periodFrames);

    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // A silent, stopped buffer of `bytes` (a whole number of sample frames).
    Result CreateBuffer(const BufferFormat& format, uint32_t bytes, std::unique_ptr<Buffer>* out);

    // Writes `frames` stereo frames (interleaved) of every playing buffer mixed, and advances
    // them. Called by the output's callback, or by a test.
    void Mix(int16_t* out, int frames);

    int GetOutputRate() const { return outputRate_; }
    int GetPeriodFrames() const { return periodFrames_; }

private:
    friend class Buffer;
    Mixer(int outputRate, int periodFrames);

    // A buffer's mixing lock is held from Lock to Unlock, which may be on one thread only.
    std::recursive_mutex lock_;
    std::vector<Buffer*> buffers_;
    std::vector<float> sum_;
    int outputRate_;
    int periodFrames_;
    int glideFrames_;
};

}  // namespace port::audio
