// The sound device as the sound system sees it: a device that makes streaming buffers, and the
// device record the manager owns. The platform layer implements them over our mixer; without
// an implementation the sound system runs with no device (every voice silent).
//
// Results are numbered like DirectSound's: 0 for success, the device's failure codes else;
// the sound system logs failures as "DX Error" lines.
#pragma once

#include <cstdint>
#include <memory>

namespace KS50 {

using TSoundResult = long;
constexpr TSoundResult kSoundOk = 0;

// Bits of `TSoundBuffer::GetStatus`.
constexpr uint32_t kSoundStatusPlaying = 0x1;
constexpr uint32_t kSoundStatusBufferLost = 0x2;
constexpr uint32_t kSoundStatusLooping = 0x4;

// Attenuations in hundredths of a decibel.
constexpr long kSoundVolumeMin = -10000;  // silence
constexpr long kSoundVolumeMax = 0;       // full level

class TSoundBuffer {
public:
    virtual ~TSoundBuffer() = default;
    virtual TSoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
    // Write access to a range, in at most two pieces (the second from the buffer's start);
    // between Lock and Unlock the caller only writes memory.
    virtual TSoundResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                              void** second, uint32_t* secondBytes) = 0;
    virtual TSoundResult Unlock() = 0;
    virtual TSoundResult Play(bool looping) = 0;
    // Stops keeping the position.
    virtual TSoundResult Stop() = 0;
    virtual TSoundResult SetVolume(long attenuation) = 0;
    virtual TSoundResult GetStatus(uint32_t* status) = 0;
    virtual TSoundResult Restore() = 0;
};

class TSoundDevice {
public:
    virtual ~TSoundDevice() = default;
    // A stopped, silent buffer of 16-bit PCM in the given format.
    virtual TSoundResult CreateBuffer(int channels, int sampleRate, uint32_t bytes,
                                      std::unique_ptr<TSoundBuffer>* buffer) = 0;
};

// What the manager owns of the host: the device, made once for the manager's life.
class TSoundManagerData {
public:
    virtual ~TSoundManagerData() = default;
    // Null when no device could be made.
    virtual TSoundDevice* GetDevice() = 0;
};

// Logs a failed device call as "DX Error: %s (0x%x), File %s, Line %d": the result's text,
// the result, the unit and the number that names the call site.
void LogSoundDeviceError(TSoundResult result, const char* unit, int site);

}  // namespace KS50
