// One song of the music: a streamed sound with its fade. The fade's level scales the music
// volume of the options each frame; a song whose end time passes fades itself out and stops,
// which is how a music program learns to move on.
#pragma once

#include <memory>

#include "core/text/string.h"
#include "game/model/fx_snd_fade.h"

namespace KS50 {
class TSound;
class TSoundInstance;
}  // namespace KS50

// What a song is made from.
struct music_song_record {
    KS50::TString name;
    // Seconds after the start at which the song fades out; 0: the sound's length plus the
    // pause after songs.
    float time = 0;
    float fade = 0;
    int group = 1;
};

class music_song : public fx_snd_fade {
public:
    static constexpr const char* kChannel = "music";

    // Asks for the sound (streamed, in the record's group); the fade lasts the record's fade.
    explicit music_song(const music_song_record& record);
    ~music_song() override;

    // Starts from the beginning: at once at full level with `immediate`, else fading in.
    void play(bool immediate);
    // Fades out (or back in) from the present level; the voice goes on.
    void fade(bool out, bool immediate);
    void fade_out_and_stop(bool immediate);
    // Kills the voice at once.
    void stop();
    // Per frame: the fade, the voice's volume and the end time.
    void update();

    std::shared_ptr<KS50::TSound> sound;
    std::shared_ptr<KS50::TSoundInstance> instance;
    bool stop_after_fade = false;
    bool fading_out = false;
    float end_time = 0;
    float elapsed = 0;
    KS50::TString name;
    bool stopped = true;

    // The silence added after a song whose end time is not given (`def_pause`).
    static float def_pause;

private:
    // Runs the fade on from where it is in the present direction.
    void fade_on();
};

// The options' music volume (0 while muted).
float music_volume();
