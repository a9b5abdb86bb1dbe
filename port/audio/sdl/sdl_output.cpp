/*
 * Connects a mixer to an SDL playback device. OpenSdlOutput creates the mixer, hands it to an
 * SdlOutput and opens the device, whose callback then fills SDL's stream through Mixer::Mix. SDL
 * keeps the plain address of the SdlOutput, so the object must not move and has to close the
 * device before it goes.
 */
#include "port/audio/sdl/sdl_output.h"

#include <SDL.h>

#include "port/audio/mixer.h"

namespace port::audio {

namespace {

class SdlOutput : public Output {
public:
    explicit SdlOutput(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {}
    // The body runs before mixer_ is released, so the callback never sees a mixer reference that
    // is already gone.
    ~SdlOutput() override {
        if (device_ != 0) {
            // Returns once the callback has run for the last time.
            SDL_CloseAudioDevice(device_);
        }
    }

    const std::shared_ptr<Mixer>& GetMixer() const override { return mixer_; }

    bool Open(int outputRate, int periodFrames, std::string* error) {
        SDL_AudioSpec wanted{};
        wanted.freq = outputRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = Uint8(kOutputChannels);
        wanted.samples = Uint16(periodFrames);
        wanted.callback = &SdlOutput::Callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to what the hardware takes, so the mixer's
        // format and period are exactly the ones asked for.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        // Zero is SDL's failure value, and it also tells the destructor that there is nothing to
        // close.
        if (device_ == 0) {
            if (error != nullptr) {
                *error = SDL_GetError();
            }
            return false;
        }
        // SDL opens a device paused; the callback starts being served with this call.
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

private:
    // SDL counts the stream in bytes: 4096 bytes at 4 per stereo frame ask for 1024 frames.
    static void Callback(void* userdata, Uint8* stream, int length) {
        auto* self = static_cast<SdlOutput*>(userdata);
        const int frameBytes = int(sizeof(int16_t)) * kOutputChannels;
        self->mixer_->Mix(reinterpret_cast<int16_t*>(stream), length / frameBytes);
    }

    std::shared_ptr<Mixer> mixer_;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

bool StartAudio(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return false;
    }
    return true;
}

void StopAudio() {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<Output> OpenSdlOutput(int outputRate, int periodFrames, std::string* error) {
    std::shared_ptr<Mixer> mixer = Mixer::Create(outputRate, periodFrames);
    // Create refuses the rate or period before any device is touched.
    if (!mixer) {
        if (error != nullptr) {
            *error = "unsupported output rate or period";
        }
        return nullptr;
    }
    auto output = std::make_unique<SdlOutput>(std::move(mixer));
    if (!output->Open(outputRate, periodFrames, error)) {
        return nullptr;
    }
    return output;
}

}  // namespace port::audio
