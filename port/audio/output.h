// An audio output: a running stream that pulls its samples from a mixer. The backend that
// opens one (port/audio/sdl) is chosen by whoever builds the device record; a test drives a
// mixer by hand instead.
#pragma once

#include <memory>

namespace port::audio {

class Mixer;

class Output {
public:
    virtual ~Output() = default;
    // The mixer that feeds this output; it outlives the output as long as buffers hold it.
    virtual const std::shared_ptr<Mixer>& GetMixer() const = 0;
};

}  // namespace port::audio
