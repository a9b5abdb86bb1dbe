/*
 * Plays one sound with a volume fade and ends it by a clock. play starts a voice and resets the
 * clock; update then advances the fade, sets the volume and begins the closing fade when end_time
 * passes. The fade state (level, dir, completed) comes from the base class, and stop_after_fade
 * decides whether a finished fade also kills the voice.
 */
#include "game/flow/music_song.h"

#include "core/sound/sound.h"
#include "core/sound/sound_instance.h"
#include "game/flow/game_options.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/object_sound.h"

float music_song::def_pause = 0;

float music_volume() {
    return game_options::get().music_effective;
}

music_song::music_song(const music_song_record& record) : name(record.name) {
    sound = load_sound_asset(record.name, false, record.group);
    time_set(record.fade);
    if (record.time != 0) {
        end_time = record.time;
    } else {
        // A 90 second sound with a def_pause of 2 ends at 92. Without a sound the result is 0,
        // which update takes as no end time.
        end_time = sound ? sound->GetLength() + def_pause : 0.0f;
    }
}

music_song::~music_song() {
    if (instance) {
        instance->Kill(0.0f);
    }
}

void music_song::play(bool immediate) {
    if (!stopped) {
        // A voice left to fade on its own would go on at its last volume for good.
        fade_out_and_stop(true);
    }
    if (!sound) {
        game_log(kChannel, "ERROR !music with %s", name.CStr());
    } else {
        instance = sound->Play(false, 0.0f);
        if (!instance) {
            game_log(kChannel, "ERROR STARTING %s", name.CStr());
        } else {
            game_log(kChannel, "Starting %s correctly", name.CStr());
        }
    }
    dir = 1;
    if (immediate) {
        jump_to_end();
        if (instance) {
            instance->SetVolume(music_volume());
        }
    } else {
        start();
        if (instance) {
            instance->SetVolume(0.0f);
        }
    }
    // Has to come after the forced stop above, which sets it; left on, update would kill the voice
    // once the fade in completed.
    stop_after_fade = false;
    stopped = false;
    fading_out = false;
    elapsed = 0;
}

void music_song::fade_on() {
    // A fade that ended earlier is complete; it must not count as ended again before it ran.
    completed = false;
    play_set(true);
}

void music_song::fade(bool out, bool immediate) {
    dir = out ? -1 : 1;
    if (immediate) {
        jump_to_end();
    } else {
        fade_on();
    }
    fading_out = out;
}

void music_song::fade_out_and_stop(bool immediate) {
    stop_after_fade = true;
    dir = -1;
    if (immediate) {
        jump_to_end();
        stop();
    } else {
        fade_on();
    }
}

void music_song::stop() {
    if (instance) {
        instance->Kill(0.0f);
    }
    instance.reset();
    stopped = true;
}

void music_song::update() {
    tick();
    if (completed && stop_after_fade) {
        if (!stopped) {
            stop();
        }
    } else if (instance) {
        instance->SetVolume(level * music_volume());
    }
    if (!fading_out) {
        const float step = game_raw_frame_time();
        // Holds in the one frame that crosses the end: with end_time 10, elapsed 9.98 and a step
        // of 0.03 it is true, and in the next frame elapsed is already 10.01.
        if (end_time > 0 && end_time > elapsed && end_time <= elapsed + step) {
            fade_out_and_stop(false);
        }
        elapsed += step;
    }
}
