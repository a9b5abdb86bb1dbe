/*
 * Drives the software mixer by hand and compares the 16-bit stereo frames it produces with values
 * worked out beforehand. MixerRun owns a mixer and its buffers: a test fills buffers through Add,
 * sets volume, pan and play state, then calls Pull, and playback advances by the frames pulled,
 * not by a clock. Cursor, lock and format checks query the buffers directly. The last test instead
 * opens an SDL output and waits for SDL's audio thread to do the pulling.
 */
#include "port/audio/mixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "port/audio/sdl/sdl_output.h"

namespace port::audio {
namespace {

constexpr int kRate = 44100;
constexpr int kPeriod = 512;

// A mixer pulled by hand and the buffers made on it, filled with given samples.
class MixerRun {
public:
    MixerRun() : mixer_(Mixer::Create(kRate, kPeriod)) {}

    // Locks the whole buffer from offset 0, so the data fits in one piece and the second pointer
    // pair can be null. The returned reference stays valid across later calls: when buffers_ grows
    // it moves the unique_ptr objects, not the buffers they own.
    Buffer& Add(const std::vector<int16_t>& samples, int channels, int rate) {
        std::unique_ptr<Buffer> buffer;
        const uint32_t bytes = uint32_t(samples.size() * 2);
        EXPECT_EQ(mixer_->CreateBuffer({channels, rate}, bytes, &buffer), Result::Ok);
        void* first = nullptr;
        uint32_t firstBytes = 0;
        EXPECT_EQ(buffer->Lock(0, bytes, &first, &firstBytes, nullptr, nullptr), Result::Ok);
        std::memcpy(first, samples.data(), firstBytes);
        EXPECT_EQ(buffer->Unlock(), Result::Ok);
        buffers_.push_back(std::move(buffer));
        return *buffers_.back();
    }

    // `frames` stereo frames of the mix.
    std::vector<int16_t> Pull(int frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        mixer_->Mix(out.data(), frames);
        return out;
    }

private:
    std::shared_ptr<Mixer> mixer_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

std::vector<int16_t> Tone(int frames, int channels, double hertz, double amplitude, int rate) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        const auto value = int16_t(std::lrint(amplitude * std::sin(2 * M_PI * hertz * i / rate)));
        for (int c = 0; c < channels; ++c) {
            samples.push_back(value);
        }
    }
    return samples;
}

TEST(Mixer, AttenuationBecomesGainAsDecibels) {
    MixerRun run;
    const std::vector<int16_t> tone = Tone(kRate / 10, 2, 1000, 20000, kRate);
    Buffer& buffer = run.Add(tone, 2, kRate);
    // Hundredths of a decibel: -600 is -6 dB, a factor of 10^(-600 / 2000), about 0.501. It is set
    // before Play because the comparison starts at the first sample and leaves no room for a
    // glide.
    ASSERT_EQ(buffer.SetVolume(-600), Result::Ok);
    ASSERT_EQ(buffer.Play(true), Result::Ok);
    const std::vector<int16_t> out = run.Pull(kRate / 10);
    const double gain = std::pow(10.0, -0.3);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_NEAR(out[i], tone[i] * gain, 0.5 + 1e-3) << "sample " << i;
    }
}

TEST(Mixer, AttenuationOutsideTheRangeIsClampedNotRefused) {
    EXPECT_EQ(AttenuationGain(0), 1.0f);
    EXPECT_EQ(AttenuationGain(500), 1.0f);
    // The bottom of the range is exact silence, not the 10^-5 the formula would give.
    EXPECT_EQ(AttenuationGain(-10000), 0.0f);
    EXPECT_EQ(AttenuationGain(-20000), 0.0f);
    EXPECT_NEAR(AttenuationGain(-2500), 0.0562341f, 1e-6);
}

TEST(Mixer, PanAttenuatesOneChannel) {
    struct Case {
        int pan;
        double left;
        double right;
    };
    // Positive pan lowers the left channel and negative pan the right, on the same scale as
    // volume: 2000 gives 10^(-2000 / 2000) = 0.1, so 10000 becomes 1000. At 10000 either way the
    // lowered side is fully silent.
    const Case cases[] = {
        {0, 1.0, 1.0},
        {600, std::pow(10.0, -0.3), 1.0},
        {-600, 1.0, std::pow(10.0, -0.3)},
        {2000, 0.1, 1.0},
        {10000, 0.0, 1.0},
        {-10000, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        MixerRun run;
        Buffer& buffer = run.Add(std::vector<int16_t>(64, 10000), 1, kRate);
        ASSERT_EQ(buffer.SetPan(c.pan), Result::Ok);
        buffer.Play(true);
        const std::vector<int16_t> out = run.Pull(16);
        EXPECT_NEAR(out[30], 10000 * c.left, 0.5) << "pan " << c.pan;
        EXPECT_NEAR(out[31], 10000 * c.right, 0.5) << "pan " << c.pan;
    }
    MixerRun run;
    Buffer& buffer = run.Add(std::vector<int16_t>(64, 0), 1, kRate);
    // Unlike an attenuation, a pan beyond 10000 either way is refused, not clamped.
    EXPECT_EQ(buffer.SetPan(10001), Result::InvalidArg);
    EXPECT_EQ(buffer.SetPan(-10001), Result::InvalidArg);
}

TEST(Mixer, HalfRateMonoIsInterpolatedIntoBothChannels) {
    MixerRun run;
    std::vector<int16_t> samples;
    for (int i = 0; i < 100; ++i) {
        samples.push_back(int16_t(i * 100 - 3000));
    }
    Buffer& buffer = run.Add(samples, 1, kRate / 2);
    buffer.Play(false);
    // Output frame 2k is source sample k, and frame 2k + 1 is the midpoint to sample k + 1.
    // Neighbours differ by 100, which keeps midpoints whole: -3000 and -2900 give -2950. With 198
    // frames, k + 1 stops at 99, the last sample.
    const std::vector<int16_t> out = run.Pull(198);
    for (int k = 0; k < 99; ++k) {
        ASSERT_EQ(out[4 * k], samples[k]) << k;
        ASSERT_EQ(out[4 * k + 1], samples[k]) << k;
        ASSERT_EQ(out[4 * k + 2], (samples[k] + samples[k + 1]) / 2) << k;
        ASSERT_EQ(out[4 * k + 3], (samples[k] + samples[k + 1]) / 2) << k;
    }
}

TEST(Mixer, SumsSaturate) {
    MixerRun run;
    run.Add(std::vector<int16_t>(8, 30000), 2, kRate).Play(true);
    run.Add(std::vector<int16_t>(8, 30000), 2, kRate).Play(true);
    // Clipping after every addition would run 30000, 32767, 2767, -27233, -32768 and miss the
    // expected value.
    run.Add({-30000, -30000, -30000, -30000}, 2, kRate).Play(true);
    run.Add({-30000, -30000, -30000, -30000}, 2, kRate).Play(true);
    run.Add({-30000, -30000, -30000, -30000}, 2, kRate).Play(true);
    // 60000 - 90000 = -30000: no clipping inside the sum, only at the end.
    EXPECT_EQ(run.Pull(1)[0], -30000);
    MixerRun loud;
    loud.Add(std::vector<int16_t>(8, 30000), 2, kRate).Play(true);
    loud.Add(std::vector<int16_t>(8, 30000), 2, kRate).Play(true);
    MixerRun quiet;
    quiet.Add(std::vector<int16_t>(8, -30000), 2, kRate).Play(true);
    quiet.Add(std::vector<int16_t>(8, -30000), 2, kRate).Play(true);
    EXPECT_EQ(loud.Pull(4), std::vector<int16_t>(8, 32767));
    EXPECT_EQ(quiet.Pull(4), std::vector<int16_t>(8, -32768));
}

TEST(Mixer, CursorsStopAndLoop) {
    MixerRun run;
    Buffer& buffer = run.Add(std::vector<int16_t>(4000, 1), 2, kRate);  // 2000 frames
    uint32_t play = 1, write = 1;
    buffer.GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);  // a stopped buffer promises nothing ahead
    buffer.Play(true);
    run.Pull(300);
    buffer.GetCurrentPosition(&play, &write);
    // 300 frames of 4 bytes each. The write cursor runs one period ahead: 1200 + 512 * 4 = 3248.
    EXPECT_EQ(play, 1200u);
    EXPECT_EQ(write, 1200u + kPeriod * 4);
    buffer.Stop();
    run.Pull(300);
    buffer.GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 1200u);  // stopping kept the position
    buffer.Play(true);
    // 300 + 1900 = 2200 frames in a 2000-frame loop leaves the cursor at frame 200.
    run.Pull(1900);
    buffer.GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 200u * 4);  // wrapped
    uint32_t bits = 0;
    buffer.GetStatus(&bits);
    EXPECT_EQ(bits, status::Playing | status::Looping);

    // Turns looping off without rewinding: from frame 200 there are 1800 frames left, so output
    // frame 1799 is the last with sound.
    buffer.Play(false);
    const std::vector<int16_t> out = run.Pull(2000);
    EXPECT_EQ(out[2 * 1799], 1);
    EXPECT_EQ(out[2 * 1800], 0);  // a one-shot stops at its end
    buffer.GetStatus(&bits);
    EXPECT_EQ(bits, 0u);
}

TEST(Mixer, LockGivesTwoPiecesAcrossTheEnd) {
    MixerRun run;
    Buffer& buffer = run.Add(std::vector<int16_t>(8, 0), 2, kRate);  // 16 bytes
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    // 12 + 8 runs 4 bytes past the 16-byte end, so the rest comes from the start of the buffer;
    // that is why first lies 12 bytes after second.
    ASSERT_EQ(buffer.Lock(12, 8, &first, &firstBytes, &second, &secondBytes), Result::Ok);
    EXPECT_EQ(firstBytes, 4u);
    EXPECT_EQ(secondBytes, 4u);
    EXPECT_EQ(static_cast<char*>(first) - static_cast<char*>(second), 12);
    EXPECT_EQ(buffer.Unlock(), Result::Ok);
    EXPECT_EQ(buffer.Unlock(), Result::InvalidArg);
    // A wrapping lock is refused without a second pointer pair, as are an offset equal to the
    // buffer size and a length of 17 in 16 bytes.
    EXPECT_EQ(buffer.Lock(12, 8, &first, &firstBytes, nullptr, nullptr), Result::InvalidArg);
    EXPECT_EQ(buffer.Lock(16, 4, &first, &firstBytes, nullptr, nullptr), Result::InvalidArg);
    EXPECT_EQ(buffer.Lock(0, 17, &first, &firstBytes, nullptr, nullptr), Result::InvalidArg);
}

TEST(Mixer, VolumeChangesGlideOverFiveMilliseconds) {
    MixerRun run;
    Buffer& buffer = run.Add(std::vector<int16_t>(64, 10000), 1, kRate);
    buffer.Play(true);
    run.Pull(10);
    buffer.SetVolume(-10000);
    // 44100 * 5 / 1000 is 220 frames in integer arithmetic, plus 10 to see the silence afterwards.
    // The ramp is linear, about 45 per frame down from 10000, hence roughly 5000 at frame 110 and
    // 0 at frame 220.
    const std::vector<int16_t> out = run.Pull(kRate * 5 / 1000 + 10);
    EXPECT_GT(out[0], 9900);
    for (int i = 1; i < kRate * 5 / 1000; ++i) {
        ASSERT_LE(out[2 * i], out[2 * (i - 1)]) << i;
    }
    EXPECT_NEAR(out[2 * 110], 5000, 50);
    EXPECT_EQ(out[2 * (kRate * 5 / 1000)], 0);
    EXPECT_EQ(out.back(), 0);
}

TEST(Mixer, RefusesFormatsOutsideItsRange) {
    std::shared_ptr<Mixer> mixer = Mixer::Create(kRate, kPeriod);
    std::unique_ptr<Buffer> buffer;
    // Two bytes are less than one 4-byte stereo frame, and 602 bytes end in the middle of one. 99
    // and 200001 sit just outside the accepted 100 to 200000 Hz.
    const struct {
        BufferFormat format;
        uint32_t bytes;
    } bad[] = {
        {{3, kRate}, 600},  {{0, kRate}, 600}, {{2, 99}, 600},
        {{2, 200001}, 600}, {{2, kRate}, 2},   {{2, kRate}, 602},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(mixer->CreateBuffer(c.format, c.bytes, &buffer), Result::InvalidArg)
            << c.format.channels << " " << c.format.sampleRate << " " << c.bytes;
    }
    EXPECT_EQ(mixer->CreateBuffer({1, 100}, 4, &buffer), Result::Ok);
    EXPECT_EQ(buffer->SetFrequency(99), Result::InvalidArg);
    EXPECT_EQ(buffer->SetFrequency(200000), Result::Ok);
    EXPECT_EQ(Mixer::Create(50, kPeriod), nullptr);
}

TEST(Mixer, BufferOutlivingItsOutputIsSafe) {
    std::unique_ptr<Buffer> buffer;
    {
        std::shared_ptr<Mixer> mixer = Mixer::Create(kRate, kPeriod);
        ASSERT_EQ(mixer->CreateBuffer({2, kRate}, 64, &buffer), Result::Ok);
    }
    // The scope above dropped the test's only reference to the mixer; the buffer must still accept
    // calls and be destroyable afterwards.
    EXPECT_EQ(buffer->Play(true), Result::Ok);
    buffer.reset();  // the sanitizers watch this
}

TEST(SdlOutput, TheDummyDriverPullsTheMixer) {
    std::string error;
    ASSERT_TRUE(StartAudio(&error)) << error;
    {
        // The buffer and then the output are destroyed at the end of this scope, before StopAudio
        // runs.
        std::unique_ptr<Output> output =
            OpenSdlOutput(kDefaultOutputRate, kDefaultPeriodFrames, &error);
        ASSERT_NE(output, nullptr) << error;
        std::unique_ptr<Buffer> buffer;
        ASSERT_EQ(output->GetMixer()->CreateBuffer({2, kRate}, 1 << 20, &buffer), Result::Ok);
        buffer->Play(true);
        // However late a loaded machine runs SDL's audio thread: a driver that never pulls
        // shows as the test's time-out.
        uint32_t play = 0;
        while (play == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            buffer->GetCurrentPosition(&play, nullptr);
        }
    }
    StopAudio();
}

}  // namespace
}  // namespace port::audio
