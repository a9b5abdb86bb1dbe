// The output over one SDL2 audio device: 16-bit stereo at the rate asked for, pulled by SDL's
// audio thread from a mixer made here.
#pragma once

#include <memory>
#include <string>

#include "port/audio/output.h"

namespace port::audio {

inline constexpr int kDefaultOutputRate = 44100;
// About 23 ms at 44.1 kHz: well inside the 30 ms service period of the sound thread.
inline constexpr int kDefaultPeriodFrames = 1024;

// Starts the audio subsystem. False (with SDL's reason in `error`) when there is no audio
// driver; each success is matched by one `StopAudio`.
bool StartAudio(std::string* error);
void StopAudio();

// Opens the default audio device and starts it playing the mixer's stream; null (with SDL's
// reason in `error`) when no device opens. Needs a successful StartAudio.
std::unique_ptr<Output> OpenSdlOutput(int outputRate, int periodFrames, std::string* error);

}  // namespace port::audio
