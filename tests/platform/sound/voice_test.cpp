// Voices on the mixer, sample by sample: the test runs the sound thread's Update and pulls the
// mixer itself, 30 ms at a time, with the application timer faked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/settings/settings.h"
#include "core/sound/sound.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_instance_data.h"
#include "core/sound/sound_manager.h"
#include "core/time/app_time.h"
#include "core/window/clock.h"
#include "platform/sound_manager_data.h"
#include "port/audio/mixer.h"
#include "tests/core/sound/sound_files.h"

namespace KS50 {
namespace {

constexpr int kRate = 44100;
constexpr int kTickMilliseconds = 30;
// The product 44100 * 30 divides by 1000 without remainder, so the frames pulled and the faked
// clock stay exactly in step however many ticks a test runs.
constexpr int kTickFrames = kRate * kTickMilliseconds / 1000;  // 1323
// A frame is two 16-bit samples, 4 bytes, which turns the half buffer's byte count into frames.
constexpr int kHalfFrames = int(TSoundInstanceData::kHalfBytes / 4);

// Milliseconds of the faked timer. It is a global because the time source is a plain function
// pointer, so each test has to set its own start value.
int g_now = 0;
int FakeNow() {
    return g_now;
}

// Stereo PCM held exactly: the voices' arithmetic is checked sample by sample, which a lossy
// codec would blur.
class TPcmSource : public TSoundDataSource {
public:
    explicit TPcmSource(std::vector<int16_t> samples) : samples_(std::move(samples)) {}
    // Position and count are in bytes. A read that crosses the end is cut short: with 8 bytes
    // held, asking for 4 at position 6 copies 2. The check on position comes first because size -
    // position is unsigned and would wrap past the end.
    uint32_t Read(void* destination, uint32_t position, uint32_t count) override {
        const uint32_t size = uint32_t(samples_.size() * 2);
        if (position >= size || !readable_) {
            return 0;
        }
        const uint32_t n = std::min(count, size - position);
        std::memcpy(destination, reinterpret_cast<const uint8_t*>(samples_.data()) + position, n);
        return n;
    }
    // In bytes, and unchanged by MakeUnreadable, so an unreadable source still looks like one with
    // data to give.
    uint64_t GetTotalLength() override { return samples_.size() * 2; }
    int GetSampleRate() override { return kRate; }
    int GetChannels() override { return 2; }
    // Samples / 2 gives frames: 17640 samples are 8820 frames, or 0.2 s.
    float GetDuration() override { return float(samples_.size() / 2) / kRate; }

    const std::vector<int16_t>& Samples() const { return samples_; }
    // A source that claims a length but yields nothing.
    void MakeUnreadable() { readable_ = false; }

private:
    std::vector<int16_t> samples_;
    bool readable_ = true;
};

// Hands out the sources the test put under each "user:<name>.pcm".
class TPcmBuilder : public TSoundDataSourceBuilder {
public:
    // Repeated builds of one name share a single source object. That works because Read is given
    // its position and the source keeps no cursor of its own. An unknown name yields null.
    std::shared_ptr<TSoundDataSource> Build(const TString& fileName, bool) override {
        auto found = sources.find(fileName.CStr());
        return found != sources.end() ? found->second : nullptr;
    }
    std::map<std::string, std::shared_ptr<TSoundDataSource>> sources;
};

// The map inside outlives each test, so whoever adds sources must clear them again at the end.
TPcmBuilder& Builder() {
    static TPcmBuilder builder;  // registered once; the registry does not own it
    return builder;
}

// Frame i: left a distinct value, right its negative, so a gap, a repeat or a swap shows.
std::vector<int16_t> Ramp(int frames) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        // Values run from -10005 to 10005, so the negative also fits 16 bits. Frame 0 is -10005
        // and frame 1 is -9968. The pattern repeats after 20011 frames, about 0.45 s, so values
        // are distinct only within that span.
        const auto value = int16_t((i * 37) % 20011 - 10005);
        samples.push_back(value);
        samples.push_back(int16_t(-value));
    }
    return samples;
}

std::vector<int16_t> Constant(int frames, int16_t value) {
    return std::vector<int16_t>(size_t(frames) * 2, value);
}

// Runs voices without real time passing: Sound puts samples behind a loadable name, Play starts a
// voice, and Tick moves the clock, updates the manager and pulls the mixer. Since all of this
// happens on the test's own thread, the frame at which something changes is repeatable and can be
// compared exactly.
class VoiceTest : public ::testing::Test {
protected:
    VoiceTest()
        : mixer_(port::audio::Mixer::Create(kRate, 1024)),
          manager_(std::make_unique<TAudioSoundManagerData>(mixer_), false) {
        // Set before FakeNow is installed, so the first time read through it is already 1000. A
        // start other than zero also shows up a voice clock that reports the raw time instead of
        // the time since its start.
        g_now = 1000;
        previousTime_ = SetAppTimeSource(&FakeNow);
        RegisterSoundDataSourceBuilder("pcm", &Builder());
        assets_.FlushReleaseList();
    }
    ~VoiceTest() override {
        // The loader stops before the sources it may ask the builder for are cleared. The setting,
        // the builder's map and the time source all outlive the fixture, so they are put back here
        // for the next test.
        assets_.StopLoader();
        Builder().sources.clear();
        TSettings::Set("warnondeadsound", "0");
        SetAppTimeSource(previousTime_);
    }

    std::shared_ptr<TSound> Sound(const std::string& name, std::vector<int16_t> samples,
                                  const std::string& options = "") {
        // The file on disk holds only the text "pcm"; the samples come from the builder's map. The
        // sound is loaded without its extension, so "shot" is asked for as "user:shot" but built
        // as "user:shot.pcm". Options such as "?group=2" go on the loaded name only. Using a name
        // again replaces its source in both maps.
        auto source = std::make_shared<TPcmSource>(std::move(samples));
        sources_[name] = source;
        Builder().sources["user:" + name + ".pcm"] = source;
        files_.Write(name + ".pcm", "pcm");
        return LoadSound(("user:" + name + options).c_str(), true);
    }
    // The name must have been loaded through Sound: for an unknown one the map would insert a null
    // source, which is then dereferenced. The reference holds until that source is released.
    const std::vector<int16_t>& Samples(const std::string& name) {
        return sources_[name]->Samples();
    }

    // One period of the sound thread and 30 ms of the output.
    std::vector<int16_t> Tick() {
        // The order matters: time moves first, then Update services the voices at the new time,
        // and only then does the mixer pull. The first tick after a start therefore runs at 30 ms
        // elapsed, and what Update changes is heard in the same tick.
        g_now += kTickMilliseconds;
        manager_.Update();
        // Two interleaved samples per frame, so a tick returns 2646 values.
        std::vector<int16_t> out(size_t(kTickFrames) * 2);
        mixer_->Mix(out.data(), kTickFrames);
        return out;
    }
    std::vector<int16_t> Run(int ticks) {
        std::vector<int16_t> out;
        for (int i = 0; i < ticks; ++i) {
            const std::vector<int16_t> part = Tick();
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    // One nonzero sample is enough, so a false result means exact digital silence, not merely a
    // low level.
    static bool Audible(const std::vector<int16_t>& out) {
        for (int16_t sample : out) {
            if (sample != 0) {
                return true;
            }
        }
        return false;
    }

    test::TSoundFiles files_;
    // Declared before manager_ because members are built in declaration order and the manager's
    // data is constructed from this mixer.
    std::shared_ptr<port::audio::Mixer> mixer_;
    TSoundManager manager_;
    TAssetManager assets_;
    std::map<std::string, std::shared_ptr<TPcmSource>> sources_;
    TAppTimeSource previousTime_ = nullptr;
};

TEST_F(VoiceTest, AOneShotIsTheSoundThenSilenceAndEndsPastTheMiddle) {
    std::shared_ptr<TSound> sound = Sound("shot", Ramp(kRate / 5));
    std::shared_ptr<TSoundInstance> voice = sound->Play(false, 0.0f);
    ASSERT_NE(voice, nullptr);
    std::vector<int16_t> out;
    int doneAtFrame = -1;
    int removedAtFrame = -1;
    // The limit of 70 ticks, 2.1 s, makes a voice that never ends fail the test instead of hanging
    // it.
    for (int t = 0; t < 70 && removedAtFrame < 0; ++t) {
        // Frames pulled before this tick, which is how far the output had come when this tick's
        // Update judged the voice.
        const int pulled = int(out.size() / 2);
        const std::vector<int16_t> part = Tick();
        if (doneAtFrame < 0 && voice->IsDonePlaying()) {
            doneAtFrame = pulled;
        }
        if (!manager_.HasInstance(voice)) {
            removedAtFrame = pulled;
        }
        out.insert(out.end(), part.begin(), part.end());
    }
    const std::vector<int16_t>& samples = Samples("shot");
    ASSERT_GT(out.size(), samples.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));
    EXPECT_FALSE(Audible(std::vector<int16_t>(out.begin() + long(samples.size()), out.end())));
    // Done once the play cursor has passed the middle of the buffer, within a period.
    EXPECT_GT(doneAtFrame, kHalfFrames);
    EXPECT_LE(doneAtFrame, kHalfFrames + kTickFrames);
    // The update that finds the voice done leaves it in the set, and the next one takes it out, so
    // the two frames lie exactly one tick apart.
    EXPECT_EQ(removedAtFrame, doneAtFrame + kTickFrames);
}

TEST_F(VoiceTest, ALoopHasNoGapOrRepeatAtItsSeam) {
    std::shared_ptr<TSound> sound = Sound("loop", Ramp(kRate / 5));
    std::shared_ptr<TSoundInstance> voice = sound->Play(true, 0.0f);
    // 160 ticks are 211680 frames, exactly 24 rounds of the 8820-frame sound, so the seam is
    // crossed 23 times and at varying places within a tick.
    const std::vector<int16_t> out = Run(160);  // 4.8 s: several refills of both halves
    const std::vector<int16_t>& samples = Samples("loop");
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], samples[i % samples.size()]) << "sample " << i;
    }
    EXPECT_FALSE(voice->IsDonePlaying());
}

// The source fills one half of the buffer exactly, so its end is met only when the next read
// returns nothing. The voice must still finish in the same window as a shorter sound, without
// playing an extra half.
TEST_F(VoiceTest, ASourceEndingAtAHalfEndsRightThere) {
    std::shared_ptr<TSound> sound = Sound("half", Ramp(kHalfFrames));
    std::shared_ptr<TSoundInstance> voice = sound->Play(false, 0.0f);
    std::vector<int16_t> out;
    int doneAtFrame = -1;
    for (int t = 0; t < 80 && doneAtFrame < 0; ++t) {
        const int pulled = int(out.size() / 2);
        const std::vector<int16_t> part = Tick();
        if (voice->IsDonePlaying()) {
            doneAtFrame = pulled;
        }
        out.insert(out.end(), part.begin(), part.end());
    }
    const std::vector<int16_t>& samples = Samples("half");
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin()));
    EXPECT_FALSE(Audible(std::vector<int16_t>(out.begin() + long(samples.size()), out.end())));
    EXPECT_GT(doneAtFrame, kHalfFrames);
    EXPECT_LE(doneAtFrame, kHalfFrames + kTickFrames);
}

TEST_F(VoiceTest, PauseAndResumeContinueAtTheSameSample) {
    std::shared_ptr<TSound> sound = Sound("long", Ramp(kRate * 3));
    std::shared_ptr<TSoundInstance> voice = sound->Play(false, 0.0f);
    // 45 ticks before the pause and 40 after make 2.55 s, which stays inside the 3 s source, so
    // the comparison below never runs past its samples. The silent ticks in between are checked
    // but not added to what was heard.
    std::vector<int16_t> heard = Run(45);
    voice->Pause(true, 0.0f);
    EXPECT_FALSE(Audible(Run(12)));  // across the time a refill would have come
    voice->Pause(false, 0.0f);
    const std::vector<int16_t> rest = Run(40);
    heard.insert(heard.end(), rest.begin(), rest.end());
    const std::vector<int16_t>& samples = Samples("long");
    for (size_t i = 0; i < heard.size(); ++i) {
        ASSERT_EQ(heard[i], samples[i]) << "sample " << i;
    }
}

TEST_F(VoiceTest, FadeInRampsUpAndKillFadesOutThenStops) {
    constexpr int16_t kLevel = 16000;
    // A constant level, looped, means that any change in the output comes from the attenuation and
    // not from the sound itself.
    std::shared_ptr<TSound> sound = Sound("hum", Constant(kRate, kLevel));
    const int start = g_now;
    std::shared_ptr<TSoundInstance> voice = sound->Play(true, 2.0f);
    EXPECT_EQ(voice->GetData().GetAttenuation(), -10000);
    // 75 ticks are 2.25 s, so the last ones check that the level stays full once the 2 s fade is
    // over.
    for (int t = 0; t < 75; ++t) {
        const std::vector<int16_t> out = Tick();
        // The fade is linear in attenuation from -5000 to 0. At 30 ms k is 0.015 and the
        // attenuation -4925; at 1500 ms k is 0.75 and it is -1250. Before the first update the
        // voice sits at -10000 instead.
        const double k = std::min((g_now - start) / 2000.0, 1.0);
        const long expected = k == 0 ? -10000 : long((k - 1) * 5000);
        ASSERT_NEAR(voice->GetData().GetAttenuation(), expected, 1) << "at " << g_now - start;
        // After the 5 ms glide the output holds the level of that attenuation.
        const double level = kLevel * port::audio::AttenuationGain(int(expected));
        // Only the tick's last sample is compared, since the first ones still glide from the
        // previous level. The tolerance grows with the level because the attenuation itself may be
        // off by one.
        ASSERT_NEAR(out.back(), level, 2.0 + level * 1e-3) << "at " << g_now - start;
    }
    EXPECT_EQ(voice->GetData().GetAttenuation(), 0);

    const int killed = g_now;
    voice->Kill(1.5f);
    bool heardSilence = false;
    // The fade down mirrors the one up: at 750 ms the attenuation is -2500. Tick 50 lands on 1500
    // ms exactly, the boundary itself, and neither branch checks it. The voice has to remain for
    // at least one tick beyond it, or heardSilence stays false.
    for (int t = 0; t < 60 && manager_.HasInstance(voice); ++t) {
        const std::vector<int16_t> out = Tick();
        const int elapsed = g_now - killed;
        if (elapsed < 1500) {
            const long expected = long(-elapsed / 1500.0 * 5000);
            ASSERT_NEAR(voice->GetData().GetAttenuation(), expected, 1) << "at " << elapsed;
            ASSERT_TRUE(Audible(out)) << "at " << elapsed;
        } else if (elapsed > 1500) {
            heardSilence = !Audible(out);
            EXPECT_TRUE(voice->IsDonePlaying());
        }
    }
    EXPECT_TRUE(heardSilence);
    EXPECT_FALSE(manager_.HasInstance(voice));
    // The voice may take at most two ticks after the fade, 1560 ms in all, to leave the set.
    EXPECT_LE(g_now - killed, 1500 + 2 * kTickMilliseconds);
}

TEST_F(VoiceTest, PauseWithAFadeEndsPausedAndResumesAtFullLevel) {
    std::shared_ptr<TSound> sound = Sound("hum", Constant(kRate, 8000));
    std::shared_ptr<TSoundInstance> voice = sound->Play(true, 0.0f);
    Run(3);
    voice->Pause(true, 1.0f);
    Run(30);
    EXPECT_TRUE(Audible(Tick()));  // 0.93 s: still fading
    // Two ticks reach 0.99 s, so the tick checked next is at 1.02 s, the first one past the fade.
    Run(2);
    EXPECT_FALSE(Audible(Tick()));
    voice->Pause(false, 0.0f);
    // The resume has no fade, so the attenuation left by the pause must be gone at once. The last
    // sample is taken because the level may still glide at the start of the tick.
    EXPECT_EQ(Tick().back(), 8000);
}

TEST_F(VoiceTest, UserAndSystemPausesEachHoldTheVoice) {
    struct Step {
        char who;  // 'u' the user's pause, 's' the system's
        bool paused;
        bool audible;
    };
    // The two pauses are separate flags and the voice sounds only when both are off, whichever
    // came first. Neither one counts: in the third sequence a single release undoes two system
    // pauses, and in the fourth a second release by the user changes nothing.
    const std::vector<std::vector<Step>> sequences = {
        {{'u', true, false}, {'s', true, false}, {'s', false, false}, {'u', false, true}},
        {{'s', true, false}, {'u', true, false}, {'u', false, false}, {'s', false, true}},
        {{'s', true, false}, {'s', true, false}, {'s', false, true}},
        {{'u', true, false}, {'u', false, true}, {'u', false, true}},
    };
    for (size_t n = 0; n < sequences.size(); ++n) {
        std::shared_ptr<TSound> sound = Sound("hum", Constant(kRate, 4000));
        std::shared_ptr<TSoundInstance> voice = sound->Play(true, 0.0f);
        ASSERT_TRUE(Audible(Run(2)));
        for (size_t i = 0; i < sequences[n].size(); ++i) {
            const Step& step = sequences[n][i];
            if (step.who == 'u') {
                voice->Pause(step.paused, 0.0f);
            } else {
                manager_.SetSystemPause(step.paused);
            }
            EXPECT_EQ(Audible(Run(2)), step.audible) << "sequence " << n << " step " << i;
        }
        // The voice loops, so left alive it would still sound in the next sequence and spoil its
        // silent steps.
        manager_.KillGroup(TSoundManager::kAllGroups);
    }
}

TEST_F(VoiceTest, AVoiceStartedUnderTheSystemPauseStartsWhenItLifts) {
    std::shared_ptr<TSound> sound = Sound("long", Ramp(kRate));
    manager_.SetSystemPause(true);
    std::shared_ptr<TSoundInstance> voice = sound->Play(false, 0.0f);
    // 300 ms pass here, yet the voice's clock must stay at 0 and no samples may be used up; the
    // output after the release starts at the first sample.
    EXPECT_FALSE(Audible(Run(10)));
    EXPECT_EQ(voice->GetClock()->GetTime(), 0);
    manager_.SetSystemPause(false);
    const std::vector<int16_t> out = Run(10);
    const std::vector<int16_t>& samples = Samples("long");
    EXPECT_TRUE(std::equal(out.begin(), out.end(), samples.begin()));
}

TEST_F(VoiceTest, VolumesReachEveryVoiceOfTheirGroup) {
    std::shared_ptr<TSound> plain = Sound("a", Constant(kRate, 1000));
    std::shared_ptr<TSound> grouped = Sound("b", Constant(kRate, 1000), "?group=2");
    manager_.SetGroupVolume(2, 0.5f);  // no voice yet: only recorded
    std::shared_ptr<TSoundInstance> a = plain->Play(true, 0.0f);
    std::shared_ptr<TSoundInstance> b = grouped->Play(true, 0.0f);
    EXPECT_EQ(a->GetData().GetAttenuation(), 0);
    // Volume maps to attenuation on the same line as the fades: (0.5 - 1) * 5000 is -2500. Zero is
    // the exception and gives -10000.
    EXPECT_EQ(b->GetData().GetAttenuation(), -2500);
    // No tick runs in this test, so a volume change has to reach the voices within the call
    // itself. Bringing the master volume back to 1 returns b to -2500, which shows that its group
    // volume was kept.
    manager_.SetVolume(0.0f);
    EXPECT_EQ(a->GetData().GetAttenuation(), -10000);
    EXPECT_EQ(b->GetData().GetAttenuation(), -10000);
    manager_.SetVolume(1.0f);
    EXPECT_EQ(a->GetData().GetAttenuation(), 0);
    EXPECT_EQ(b->GetData().GetAttenuation(), -2500);
    manager_.SetVolume(3.0f);  // above full level plays at full level
    EXPECT_EQ(a->GetData().GetAttenuation(), 0);
    a->SetVolume(2.0f);
    EXPECT_EQ(a->GetData().GetAttenuation(), 0);
    a->SetVolume(0.0f);
    EXPECT_EQ(a->GetData().GetAttenuation(), -10000);
}

TEST_F(VoiceTest, GroupOperationsAndStopTouchOnlyTheirVoices) {
    std::shared_ptr<TSound> plain = Sound("a", Constant(kRate, 1000));
    std::shared_ptr<TSound> grouped = Sound("b", Constant(kRate, 1000), "?group=2");
    std::shared_ptr<TSoundInstance> a1 = plain->Play(true, 0.0f);
    std::shared_ptr<TSoundInstance> a2 = plain->Play(false, 0.0f);
    std::shared_ptr<TSoundInstance> b = grouped->Play(true, 0.0f);
    // Counts and states are read without a tick in between, so pausing, stopping and killing must
    // take effect inside the call rather than at the next update.
    EXPECT_EQ(manager_.GetInstanceCount(), 3u);
    manager_.PauseGroup(true, 2);
    EXPECT_TRUE(b->IsUserPaused());
    EXPECT_FALSE(a1->IsUserPaused());
    manager_.PauseGroup(false, TSoundManager::kAllGroups);
    EXPECT_FALSE(b->IsUserPaused());
    // Stopping a sound ends both of its voices, the looping and the single one, and leaves the
    // other sound's voice alone.
    plain->Stop();
    EXPECT_TRUE(a1->IsDonePlaying());
    EXPECT_TRUE(a2->IsDonePlaying());
    EXPECT_FALSE(b->IsDonePlaying());
    EXPECT_EQ(manager_.GetInstanceCount(), 1u);
    manager_.KillGroup(TSoundManager::kAllGroups);
    EXPECT_TRUE(b->IsDonePlaying());
    EXPECT_EQ(manager_.GetInstanceCount(), 0u);
}

TEST_F(VoiceTest, ALoopThatYieldsNothingEndsInsteadOfSpinning) {
    std::shared_ptr<TSound> sound = Sound("empty", Ramp(1000));
    // Made unreadable only after loading, so the sound has a length but each read returns 0. A
    // loop that simply went back to the start for more data would then never finish its fill.
    sources_["empty"]->MakeUnreadable();
    std::shared_ptr<TSoundInstance> voice = sound->Play(true, 0.0f);
    EXPECT_FALSE(Audible(Run(2)));
    Run(60);
    EXPECT_TRUE(voice->IsDonePlaying());
    EXPECT_FALSE(manager_.HasInstance(voice));
}

TEST_F(VoiceTest, ADeadSoundKillsItsGroupedVoiceWhenOwnershipIsWeak) {
    TSettings::Set("warnondeadsound", "1");
    std::shared_ptr<TSoundInstance> grouped;
    std::shared_ptr<TSoundInstance> plain;
    {
        // The returned sound is a temporary and is dropped at the end of the statement, so the
        // test keeps only the voice.
        grouped = Sound("b", Ramp(kRate / 5), "?group=2")->Play(false, 0.0f);
        plain = Sound("a", Ramp(kRate / 5))->Play(false, 0.0f);
    }
    // Both maps hold shared pointers to the sources; clearing them leaves the test with no claim
    // on either.
    sources_.clear();
    Builder().sources.clear();
    assets_.FlushReleaseList();  // the loader hands loaded assets back through this list
    // Three ticks are 90 ms, less than the 200 ms sound, so a grouped voice that is gone by now
    // was killed and did not simply end.
    Run(3);  // the first fill reads both sources to their end and lets the sounds go
    EXPECT_FALSE(manager_.HasInstance(grouped));
    EXPECT_NE(files_.LogText().find("notices no owner - calls Kill."), std::string::npos);
    EXPECT_TRUE(manager_.HasInstance(plain));  // group 0 plays to its end
    Run(60);
    EXPECT_FALSE(manager_.HasInstance(plain));
}

// Records what it hears, in order.
class TRecordingListener : public TSoundNotificationListener {
public:
    void OnNextSound(const std::shared_ptr<TSoundInstance>& voice) override {
        heard.push_back("next " + std::string(voice->GetSound()->GetFileName().CStr()));
    }
    void OnSoundFinished(const std::shared_ptr<TSoundInstance>& voice) override {
        // Notes the voice's clock at the moment of the call, so the text shows when the callback
        // was delivered and not when the sound ran out.
        heard.push_back("finished at " + std::to_string(voice->GetClock()->GetTime()));
    }
    std::vector<std::string> heard;
};

TEST_F(VoiceTest, AQueueMovesOnSeamlesslyAndTellsItsListenerOnTheMainThread) {
    std::shared_ptr<TSound> first = Sound("first", Ramp(kRate / 10));
    std::shared_ptr<TSound> second = Sound("second", Constant(kRate / 10, 123));
    std::shared_ptr<TSoundInstance> voice = first->Play(false, 0.0f);
    TRecordingListener listener;
    voice->GetData().SetListener(&listener);
    // Queued before the first tick, so the fill that reaches the end of the first sound can carry
    // on with the second in the same buffer.
    voice->GetData().Enqueue(second, second->GetDataSource());

    std::vector<int16_t> out = Run(1);  // the first fill reads both sources
    // The voice names the second sound as soon as its data is read, although only 30 ms have been
    // pulled and the first is still being heard.
    EXPECT_EQ(voice->GetSound(), second);
    EXPECT_TRUE(listener.heard.empty());  // nothing is called from the sound thread
    manager_.ProcessCallbacks();
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0], "next user:second.pcm");
    // The end comes due once the voice's clock reaches the last sound's length (100 ms).
    manager_.ProcessCallbacks();
    EXPECT_EQ(listener.heard.size(), 1u);

    const std::vector<int16_t> rest = Run(8);
    out.insert(out.end(), rest.begin(), rest.end());
    manager_.ProcessCallbacks();
    ASSERT_EQ(listener.heard.size(), 2u);
    // One tick and then eight more make 270 ms. The end was due at 100 ms but is delivered only
    // when ProcessCallbacks runs.
    EXPECT_EQ(listener.heard[1], "finished at 270");

    // The two sounds must join at frame 4410 with no silence between them. The nine ticks gave
    // 11907 frames, more than the 8820 compared.
    std::vector<int16_t> expected = Samples("first");
    expected.insert(expected.end(), Samples("second").begin(), Samples("second").end());
    ASSERT_GT(out.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
}

TEST(SilentVoice, WithoutADeviceAVoiceEndsAfterItsLength) {
    test::TSoundFiles files;
    RegisterSoundDataSourceBuilder("pcm", &Builder());
    Builder().sources["user:quiet.pcm"] = std::make_shared<TPcmSource>(Ramp(kRate / 2));
    files.Write("quiet.pcm", "pcm");
    g_now = 5000;
    const TAppTimeSource previous = SetAppTimeSource(&FakeNow);
    {
        // This scope destroys the sounds, the manager and the assets while the faked time source
        // is still installed and the builder still has its source.
        TAssetManager assets;
        assets.FlushReleaseList();
        TSoundManager manager(nullptr, false);
        EXPECT_EQ(TSoundManager::GetDevice(), nullptr);
        std::shared_ptr<TSound> sound = LoadSound("user:quiet", true);
        std::shared_ptr<TSoundInstance> once = sound->Play(false, 0.0f);
        std::shared_ptr<TSoundInstance> loop = sound->Play(true, 0.0f);
        ASSERT_NE(once, nullptr);
        EXPECT_FALSE(once->GetData().HasBuffer());
        EXPECT_NE(files.LogText().find("No DirectSound handle found"), std::string::npos);
        // The sound lasts 500 ms. With no mixer to play it, only the clock can end the voice: it
        // is still there at 490 ms and due at 510.
        g_now += 490;
        manager.Update();
        EXPECT_TRUE(manager.HasInstance(once));
        g_now += 20;
        manager.Update();
        manager.Update();
        EXPECT_FALSE(manager.HasInstance(once));
        // The loop has outlived the sound's length as well and goes only when it is killed.
        EXPECT_TRUE(manager.HasInstance(loop));
        loop->Kill(0.0f);
        manager.Update();
        EXPECT_FALSE(manager.HasInstance(loop));
        assets.StopLoader();
    }
    SetAppTimeSource(previous);
    Builder().sources.clear();
}

}  // namespace
}  // namespace KS50
