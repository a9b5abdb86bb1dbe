/*
 * Adapts the port's audio mixer to the sound system's device and buffer interfaces by forwarding
 * calls and casting their results. The default constructor starts audio, opens an output and wraps
 * that output's mixer in a device, in this order, and returns at the first failure, which leaves
 * GetDevice null. The other constructor wraps a mixer it is given and neither starts nor stops
 * audio.
 */
#include "platform/sound_manager_data.h"

#include <string>

#include "core/debug/log.h"
#include "port/audio/mixer.h"
#include "port/audio/sdl/sdl_output.h"

namespace KS50 {

namespace {

constexpr const char* kUnit = "soundmanagerdata";
// The numbers that name each call site in "DX Error" lines.
constexpr int kSiteCreateDevice = 40;
constexpr int kSiteCreatePrimary = 63;

// The cast keeps the number and translates nothing, so a result means the same on both sides only
// while both enumerations give it the same value.
TSoundResult ResultOf(port::audio::Result result) {
    return static_cast<TSoundResult>(static_cast<uint32_t>(result));
}

class TAudioSoundBuffer : public TSoundBuffer {
public:
    explicit TAudioSoundBuffer(std::unique_ptr<port::audio::Buffer> buffer)
        : buffer_(std::move(buffer)) {}

    TSoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) override {
        return ResultOf(buffer_->GetCurrentPosition(play, write));
    }
    TSoundResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                      void** second, uint32_t* secondBytes) override {
        return ResultOf(buffer_->Lock(offset, bytes, first, firstBytes, second, secondBytes));
    }
    TSoundResult Unlock() override { return ResultOf(buffer_->Unlock()); }
    TSoundResult Play(bool looping) override { return ResultOf(buffer_->Play(looping)); }
    TSoundResult Stop() override { return ResultOf(buffer_->Stop()); }
    TSoundResult SetVolume(long attenuation) override {
        return ResultOf(buffer_->SetVolume(int(attenuation)));
    }
    TSoundResult GetStatus(uint32_t* status) override {
        return ResultOf(buffer_->GetStatus(status));
    }
    TSoundResult Restore() override { return ResultOf(buffer_->Restore()); }

private:
    std::unique_ptr<port::audio::Buffer> buffer_;
};

}  // namespace

// The device over a mixer; buffers keep the mixer alive, so they may outlive the device.
class TAudioSoundDevice : public TSoundDevice {
public:
    explicit TAudioSoundDevice(std::shared_ptr<port::audio::Mixer> mixer)
        : mixer_(std::move(mixer)) {}

    TSoundResult CreateBuffer(int channels, int sampleRate, uint32_t bytes,
                              std::unique_ptr<TSoundBuffer>* buffer) override {
        std::unique_ptr<port::audio::Buffer> made;
        const port::audio::Result result =
            mixer_->CreateBuffer({channels, sampleRate}, bytes, &made);
        // The caller's pointer is written only on Ok; after a failure it keeps what it held, and
        // the mixer's own result is returned.
        if (result == port::audio::Result::Ok) {
            *buffer = std::make_unique<TAudioSoundBuffer>(std::move(made));
        }
        return ResultOf(result);
    }

private:
    std::shared_ptr<port::audio::Mixer> mixer_;
};

TAudioSoundManagerData::TAudioSoundManagerData() {
    std::string error;
    audioStarted_ = port::audio::StartAudio(&error);
    if (!audioStarted_) {
        LogSoundDeviceError(ResultOf(port::audio::Result::Fail), kUnit, kSiteCreateDevice);
        Log(("Audio: " + error).c_str());
        return;
    }
    output_ = port::audio::OpenSdlOutput(port::audio::kDefaultOutputRate,
                                         port::audio::kDefaultPeriodFrames, &error);
    // Audio has started by now, so audioStarted_ stays true and the destructor still stops it,
    // although there is no output and no device.
    if (!output_) {
        LogSoundDeviceError(ResultOf(port::audio::Result::Fail), kUnit, kSiteCreatePrimary);
        Log(("Audio: " + error).c_str());
        return;
    }
    device_ = std::make_unique<TAudioSoundDevice>(output_->GetMixer());
}

TAudioSoundManagerData::TAudioSoundManagerData(std::shared_ptr<port::audio::Mixer> mixer)
    : device_(std::make_unique<TAudioSoundDevice>(std::move(mixer))) {}

// Teardown runs opposite to construction: the device drops its share of the mixer, then the output
// goes, and audio stops last because the output was opened under it. With a caller's mixer,
// output_ is null and audioStarted_ false, so only the device is released.
TAudioSoundManagerData::~TAudioSoundManagerData() {
    device_.reset();
    output_.reset();
    if (audioStarted_) {
        port::audio::StopAudio();
    }
}

std::unique_ptr<TSoundManagerData> TAudioSoundManagerData::Create() {
    return std::make_unique<TAudioSoundManagerData>();
}

}  // namespace KS50
