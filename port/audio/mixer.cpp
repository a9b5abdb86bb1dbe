/*
 * Mixes 16-bit PCM buffers into one stereo stream, resampling and scaling them into a float sum
 * that is saturated at the end. Mixer::Mix calls MixInto on the playing buffers; MixInto cuts the
 * request into runs that end at the buffer's end or the glide's end, and MixRun does the
 * arithmetic of one run. The control calls change position, step and target gains under the lock
 * that Mix also holds, so a change takes effect between two mixes. Buffers share ownership of the
 * mixer, which lists them by plain pointer, so a buffer has to leave that list when it is
 * destroyed.
 */
#include "port/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace port::audio {

namespace {

// Long enough that a volume step is no click, short enough that a fade stepped every 30 ms
// still follows its curve.
constexpr int kGlideMilliseconds = 5;
constexpr uint32_t kMinBufferBytes = 4;
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;
constexpr uint64_t kOne = uint64_t(1) << 32;  // one frame in 32.32 fixed point
constexpr float kFractionScale = 1.0f / 4294967296.0f;

// Shifting before dividing keeps the fraction: 22050 Hz into 44100 Hz gives 0x80000000, half a
// frame. The slowest accepted pair, 100 Hz into 200000 Hz, still gives 2147483, so MixInto never
// divides by a zero step.
uint64_t StepFor(int rate, int outputRate) {
    return (uint64_t(rate) << 32) / uint64_t(outputRate);
}

// Clamps before rounding, because a value outside the 16-bit range would not survive the cast:
// 40000 becomes 32767.
int16_t Saturate(float sum) {
    return int16_t(std::lrint(std::clamp(sum, -32768.0f, 32767.0f)));
}

}  // namespace

float AttenuationGain(int hundredthsOfDecibel) {
    // Caught apart because the formula would give 0.00001 at -10000, not true silence. Halfway
    // values follow it: -600 gives about 0.501.
    if (hundredthsOfDecibel <= kMinVolume) {
        return 0.0f;
    }
    if (hundredthsOfDecibel >= kMaxVolume) {
        return 1.0f;
    }
    return float(std::pow(10.0, hundredthsOfDecibel / 2000.0));
}

// --- Buffer ---

Buffer::Buffer(std::shared_ptr<Mixer> mixer, const BufferFormat& format, uint32_t bytes)
    : mixer_(std::move(mixer)), format_(format), size_(bytes), samples_(bytes / 2, 0) {
    step_ = StepFor(format_.sampleRate, mixer_->outputRate_);
}

// Mix holds the same lock, so it cannot be reading this buffer while it leaves the list. The guard
// ends with the body, before mixer_ drops its reference, so the mutex still exists even if this
// was the mixer's last owner.
Buffer::~Buffer() {
    std::lock_guard<std::recursive_mutex> guard(mixer_->lock_);
    auto& list = mixer_->buffers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (locked_) {
        mixer_->lock_.unlock();  // the hold a Lock without its Unlock left behind
    }
}

Result Buffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                    void** second, uint32_t* secondBytes) {
    if (first == nullptr || firstBytes == nullptr || offset >= size_ || bytes == 0 ||
        bytes > size_) {
        return Result::InvalidArg;
    }
    // With 1000 bytes, an offset of 900 and 300 asked for, the first piece is 100 bytes and the
    // second 200 from the start. A range that wraps is refused when the caller gave no place for
    // the second piece.
    const uint32_t head = std::min(bytes, size_ - offset);
    if (head < bytes && (second == nullptr || secondBytes == nullptr)) {
        return Result::InvalidArg;
    }
    mixer_->lock_.lock();
    // The mutex is recursive, so a second Lock on the same thread gets this far; only its extra
    // hold is given back. On another thread it waits above until Unlock.
    if (locked_) {
        mixer_->lock_.unlock();
        return Result::InvalidArg;
    }
    locked_ = true;
    auto* base = reinterpret_cast<uint8_t*>(samples_.data());
    *first = base + offset;
    *firstBytes = head;
    if (second != nullptr) {
        *second = head < bytes ? base : nullptr;
    }
    if (secondBytes != nullptr) {
        *secondBytes = bytes - head;
    }
    return Result::Ok;  // the mixer's lock stays held until Unlock
}

// Has to run on the thread that called Lock: another one would wait at the guard for the hold that
// only the first can release.
Result Buffer::Unlock() {
    std::lock_guard<std::recursive_mutex> guard(mixer_->lock_);
    if (!locked_) {
        return Result::InvalidArg;
    }
    locked_ = false;
    mixer_->lock_.unlock();  // the hold taken by Lock
    return Result::Ok;
}

Result Buffer::Play(bool looping) {
    std::lock_guard<std::recursive_mutex> guard(mixer_->lock_);
    if (!playing_) {
        // A glide belongs to a sounding buffer; one that starts starts at its level.
        gain_[0] = target_[0];
        gain_[1] = target_[1];
        glideFrames_ = 0;
    }
    playing_ = true;
    // On a buffer already playing only this flag changes; its position and any glide carry on.
    looping_ = looping;
    return Result::Ok;
}

Result Buffer::Stop() {
    std::lock_guard<std::recursive_mutex> guard(mixer_->lock_);
    playing_ = false;
    return Result::Ok;
}

Result Buffer::SetVolume(int hundredthsOfDecibel) {
    std::lock_guard<std::recursive_mutex> guard(mixer_->lock_);
    volume_ = std::clamp(hundredthsOfDecibel, kMinVolume, kMaxVolume);
    UpdateTargetGains();
    return Result::Ok;
}

Result Buffer::SetPan(int pan) {
    if (pan < kMinPan || pan > kMaxPan) {
        return Result::InvalidArg;
    }
    std::lock_guard<std::recursive_mutex> guard(mixer_->lock_);
    pan_ = pan;
    UpdateTargetGains();
    return Result::Ok;
}

Result Buffer::SetFrequency(int hertz) {
    if (hertz != 0 && (hertz < kMinFrequency || hertz > kMaxFrequency)) {
        return Result::InvalidArg;
    }
    std::lock_guard<std::recursive_mutex> guard(mixer_->lock_);
    frequency_ = hertz;
    // The position counts source frames, so a new step changes the speed without a jump in the
    // sound.
    step_ = StepFor(hertz != 0 ? hertz : format_.sampleRate, mixer_->outputRate_);
    return Result::Ok;
}

Result Buffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    std::lock_guard<std::recursive_mutex> guard(mixer_->lock_);
    const uint32_t playByte = uint32_t(position_ >> 32) * BlockAlign();
    if (play != nullptr) {
        *play = playByte;
    }
    if (write != nullptr) {
        uint32_t ahead = 0;
        if (playing_) {
            // One output period in source frames, rounded up: 1024 frames at half speed are 512,
            // or 2048 bytes in 16-bit stereo. The remainder by size_ covers buffers shorter than a
            // period.
            const uint64_t periodFrames =
                (uint64_t(mixer_->periodFrames_) * step_ + (kOne - 1)) >> 32;
            ahead = uint32_t((periodFrames * BlockAlign()) % size_);
        }
        *write = uint32_t((uint64_t(playByte) + ahead) % size_);
    }
    return Result::Ok;
}

Result Buffer::SetCurrentPosition(uint32_t bytes) {
    if (bytes >= size_) {
        return Result::InvalidArg;
    }
    std::lock_guard<std::recursive_mutex> guard(mixer_->lock_);
    // Rounds down to a whole frame: byte 10 of a stereo buffer becomes frame 2, at byte 8.
    position_ = uint64_t(bytes / BlockAlign()) << 32;
    return Result::Ok;
}

// Looping is reported only together with Playing; a stopped buffer answers 0 however it was last
// played.
Result Buffer::GetStatus(uint32_t* statusBits) {
    if (statusBits == nullptr) {
        return Result::InvalidArg;
    }
    std::lock_guard<std::recursive_mutex> guard(mixer_->lock_);
    *statusBits = playing_ ? (status::Playing | (looping_ ? status::Looping : 0u)) : 0u;
    return Result::Ok;
}

Result Buffer::Restore() {
    return Result::Ok;
}

// Pan lowers one side and leaves the other at the volume's level: volume -600 with pan 600 gives
// about 0.251 left and 0.501 right. Unchanged targets return early, so a running glide is not
// restarted.
void Buffer::UpdateTargetGains() {
    const float level = AttenuationGain(volume_);
    const float left = level * (pan_ > 0 ? AttenuationGain(-pan_) : 1.0f);
    const float right = level * (pan_ < 0 ? AttenuationGain(pan_) : 1.0f);
    if (left == target_[0] && right == target_[1]) {
        return;
    }
    target_[0] = left;
    target_[1] = right;
    if (playing_ && mixer_->glideFrames_ > 0) {
        glideFrames_ = mixer_->glideFrames_;
        // Starts from the gain applied now, even in the middle of an earlier glide, so a new
        // target causes no jump.
        glideStep_[0] = (target_[0] - gain_[0]) / float(glideFrames_);
        glideStep_[1] = (target_[1] - gain_[1]) / float(glideFrames_);
    } else {
        gain_[0] = target_[0];
        gain_[1] = target_[1];
        glideFrames_ = 0;
    }
}

// Expects a run that starts no read past the buffer's end and does not outlast the glide.
// kUnitStep also needs a step of exactly one frame and no fraction, since it leaves out the
// interpolation.
template <int kChannels, bool kUnitStep>
void Buffer::MixRun(float* out, int frames) {
    const int16_t* samples = samples_.data();
    const uint32_t count = Frames();
    uint64_t position = position_;
    const uint64_t step = step_;
    float left = gain_[0];
    float right = gain_[1];
    const bool gliding = glideFrames_ > 0;
    const float leftStep = gliding ? glideStep_[0] : 0.0f;
    const float rightStep = gliding ? glideStep_[1] : 0.0f;
    for (int i = 0; i < frames; ++i) {
        const uint32_t index = uint32_t(position >> 32);
        float a = samples[index * kChannels];
        float b = kChannels == 2 ? samples[index * kChannels + 1] : a;
        if constexpr (!kUnitStep) {
            // The sample after the last is the first one again only for a looping buffer.
            const uint32_t next = index + 1 < count ? index + 1 : (looping_ ? 0 : index);
            // The low 32 bits are the fraction: 0x40000000 is 0.25, so neighbours 100 and 200 give
            // 125.
            const float fraction = float(uint32_t(position)) * kFractionScale;
            const float nextA = samples[next * kChannels];
            const float nextB = kChannels == 2 ? samples[next * kChannels + 1] : nextA;
            a += (nextA - a) * fraction;
            b += (nextB - b) * fraction;
        }
        out[2 * i] += a * left;
        out[2 * i + 1] += b * right;
        position += step;
        if (gliding) {
            left += leftStep;
            right += rightStep;
        }
    }
    position_ = position;
    if (gliding) {
        glideFrames_ -= frames;
        if (glideFrames_ <= 0) {
            // Taking the target itself drops the rounding error gathered by the repeated
            // additions.
            glideFrames_ = 0;
            gain_[0] = target_[0];
            gain_[1] = target_[1];
        } else {
            gain_[0] = left;
            gain_[1] = right;
        }
    }
}

void Buffer::MixInto(float* out, int frames) {
    const uint64_t end = uint64_t(Frames()) << 32;
    int done = 0;
    while (done < frames && playing_) {
        // The last step of a run can overshoot the end. A looping buffer keeps the overshoot
        // through the remainder, which also holds when one step is longer than the buffer; a
        // buffer played once rewinds and adds nothing more.
        if (position_ >= end) {
            if (!looping_) {
                playing_ = false;
                position_ = 0;
                break;
            }
            position_ %= end;
            continue;
        }
        // Frames until the position passes the end: the run needs no wrap check.
        const uint64_t untilEnd = (end - position_ + step_ - 1) / step_;
        // Rounding up counts the last read before the end: with 10 frames, position 8.5 and step
        // 1, the run is 2, reading at 8.5 and 9.5.
        int run = int(std::min<uint64_t>(untilEnd, uint64_t(frames - done)));
        if (glideFrames_ > 0) {
            run = std::min(run, glideFrames_);
        }
        float* target = out + 2 * done;
        const bool unit = step_ == kOne && uint32_t(position_) == 0;
        if (format_.channels == 2) {
            unit ? MixRun<2, true>(target, run) : MixRun<2, false>(target, run);
        } else {
            unit ? MixRun<1, true>(target, run) : MixRun<1, false>(target, run);
        }
        done += run;
    }
}

// --- Mixer ---

Mixer::Mixer(int outputRate, int periodFrames)
    : outputRate_(outputRate),
      periodFrames_(periodFrames),
      glideFrames_(outputRate * kGlideMilliseconds / 1000) {
    // Lets Mix work without allocating while it is asked for no more than one period.
    sum_.reserve(size_t(periodFrames) * kOutputChannels);
}

std::shared_ptr<Mixer> Mixer::Create(int outputRate, int periodFrames) {
    if (outputRate < kMinFrequency || outputRate > kMaxFrequency || periodFrames <= 0) {
        return nullptr;
    }
    return std::shared_ptr<Mixer>(new Mixer(outputRate, periodFrames));
}

Result Mixer::CreateBuffer(const BufferFormat& format, uint32_t bytes,
                           std::unique_ptr<Buffer>* out) {
    // Only whole frames are accepted: 6 bytes are refused for stereo and 8 are taken. The minimum
    // size guarantees at least one frame, so MixInto never takes a remainder by zero.
    if (out == nullptr || (format.channels != 1 && format.channels != 2) ||
        format.sampleRate < kMinFrequency || format.sampleRate > kMaxFrequency ||
        bytes < kMinBufferBytes || bytes > kMaxBufferBytes ||
        bytes % (uint32_t(format.channels) * 2u) != 0) {
        return Result::InvalidArg;
    }
    std::unique_ptr<Buffer> buffer;
    // The samples are allocated before the lock is taken, so the output does not wait for it.
    try {
        buffer.reset(new Buffer(shared_from_this(), format, bytes));
    } catch (const std::bad_alloc&) {
        return Result::OutOfMemory;
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    buffers_.push_back(buffer.get());
    *out = std::move(buffer);
    return Result::Ok;
}

void Mixer::Mix(int16_t* out, int frames) {
    if (frames <= 0) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Starting from zero makes the output silence when nothing plays.
    sum_.assign(size_t(frames) * kOutputChannels, 0.0f);
    for (Buffer* buffer : buffers_) {
        if (buffer->playing_) {
            buffer->MixInto(sum_.data(), frames);
        }
    }
    // Saturating only the finished sum lets loud buffers cancel: 30000 + 20000 - 25000 comes out
    // as 25000.
    for (size_t i = 0; i < sum_.size(); ++i) {
        out[i] = Saturate(sum_[i]);
    }
}

}  // namespace port::audio
