// The sound device record over our mixer: one SDL2 audio device at 44,100 Hz, 16-bit stereo,
// fed by the mixer in which every voice's streaming buffer lives. When no audio device opens,
// the record has no device and the sound system runs silently.
#pragma once

#include <memory>

#include "core/sound/sound_device.h"

namespace port::audio {
class Mixer;
class Output;
}  // namespace port::audio

namespace KS50 {

class TAudioSoundManagerData : public TSoundManagerData {
public:
    // Opens the default audio device.
    TAudioSoundManagerData();
    // A device over a mixer its caller pulls (tests and benchmarks run the clock by hand).
    explicit TAudioSoundManagerData(std::shared_ptr<port::audio::Mixer> mixer);
    ~TAudioSoundManagerData() override;

    TSoundDevice* GetDevice() override { return device_.get(); }

    // The factory the shell installs with TSoundManager::SetDataFactory.
    static std::unique_ptr<TSoundManagerData> Create();

private:
    bool audioStarted_ = false;
    std::unique_ptr<port::audio::Output> output_;
    std::unique_ptr<TSoundDevice> device_;
};

}  // namespace KS50
