/*
 * Runs one program of songs and decides which of them sound together. play_step picks a step,
 * go-to steps lead on to a song or a stop, and play_song moves the song it replaces from main to
 * previous to fade out. Repeated calls of update step the songs, go on to the next step once main
 * has stopped, and fade main back in when an interrupt ends. The three song pointers own nothing:
 * main and previous point into songs, while interrupt may point into another context.
 */
#include "game/flow/music_context.h"

#include "core/script/lua_table.h"
#include "core/script/script_number.h"
#include "game/model/game_log.h"

using KS50::TString;

// The interrupt is not touched: it may belong to another context, and music_manager lets go of it
// before it removes this one.
music_context::~music_context() {
    for (music_song* playing : {main, previous}) {
        if (playing != nullptr) {
            playing->fade_out_and_stop(true);
        }
    }
}

int music_context::song_add(const music_song_record& record) {
    // Held by pointer, so main, previous and interrupt stay valid when the vector grows.
    songs.push_back(std::make_unique<music_song>(record));
    return song_count();
}

void music_context::program_load(const KS50::TLuaTable& table, float fade) {
    for (int i = 1;; ++i) {
        std::unique_ptr<KS50::TLuaTable> entry = table.GetTableAt(i);
        if (!entry) {
            break;
        }
        const TString load = entry->GetString("load", "");
        if (!load.IsEmpty()) {
            music_song_record record;
            record.name = load;
            record.time = static_cast<float>(entry->GetNumber("time", 0));
            record.fade = fade;
            record.group = 1;
            step_add(kStepPlay, song_add(record));
        } else {
            // The value is an offset from this step: as the third entry of a new program, go_to =
            // -2 leads from step 2 to step 0. An entry with neither field becomes go-to 0, which
            // stops the music.
            step_add(kStepGoTo, KS50::ScriptInt(entry->GetNumber("go_to", 0), 0, "go_to"));
        }
    }
}

music_song* music_context::song(int index) const {
    return index >= 1 && index <= song_count() ? songs[size_t(index - 1)].get() : nullptr;
}

bool music_context::owns(const music_song* wanted) const {
    for (const std::unique_ptr<music_song>& held : songs) {
        if (held.get() == wanted) {
            return true;
        }
    }
    return false;
}

// With A in main and B fading out in previous, playing C cuts B, moves A to previous and puts C in
// main. Playing B instead keeps B sounding, because previous is cleared before the cut.
void music_context::play_song(int index, bool immediate) {
    music_song* next = song(index);
    if (next != nullptr) {
        next->play(immediate);
    }
    if (previous == next) {
        // Played again while it was still fading out: it is the program's song now.
        previous = nullptr;
    }
    if (previous != nullptr) {
        previous->fade_out_and_stop(true);
    }
    if (next != main) {
        if (main != nullptr) {
            main->fade_out_and_stop(false);
        }
        previous = main;
    }
    // Null for an index out of range; update then has no main to wait for and advances no step.
    main = next;
    running = true;
}

// Since position stays, a play_step(2) made at position 0 is followed by step 1 when its song
// ends.
void music_context::play_step(int step_index, bool immediate) {
    play_step_bounded(step_index, immediate, static_cast<int>(program.size()));
}

// A path without a cycle has fewer jumps than the program has steps, so the limit cuts off cycles
// only. With the two steps go-to 1 and go-to -1, step 0 leads to 1 and back to 0, where no jump is
// left.
void music_context::play_step_bounded(int step_index, bool immediate, int jumps_left) {
    if (program.empty()) {
        return;
    }
    if (step_index < 0 || step_index >= static_cast<int>(program.size())) {
        step_index = 0;
    }
    const step& chosen = program[size_t(step_index)];
    if (chosen.kind == kStepPlay) {
        play_song(chosen.value, immediate);
        game_log(music_song::kChannel, "Programming song %i", chosen.value);
    } else if (chosen.value == 0) {
        stop(immediate);
        game_log(music_song::kChannel, "Stopping via goto 0");
    } else if (jumps_left <= 0) {
        game_log(music_song::kChannel,
                 "Music program stopped at step %i: its go-to steps never reach a song",
                 step_index);
    } else {
        // Summed wide: a go-to from a script may be near either end of the int range. A
        // target outside the program is its first step, as for any step index.
        const long long wide = static_cast<long long>(step_index) + chosen.value;
        const int target =
            wide >= 0 && wide < static_cast<long long>(program.size()) ? static_cast<int>(wide) : 0;
        play_step_bounded(target, immediate, jumps_left - 1);
        // Logged after the recursion, so that the arrows point up at the line of the step reached.
        game_log(music_song::kChannel, " ^^ Was GOTO %lld (slot %i)", wide, chosen.value);
    }
}

void music_context::update() {
    if (main != nullptr && !program.empty()) {
        main->update();
        // An interrupt or a pause holds the program even when main has run out, and stop clears
        // running so that no next step follows.
        if (main->stopped && interrupt == nullptr && running) {
            if (previous != nullptr) {
                // Nobody would step it any more: its voice would hang at its last volume.
                previous->fade_out_and_stop(true);
                previous = nullptr;
            }
            ++position;
            play_step(position, false);
        }
    }
    if (previous != nullptr) {
        previous->update();
        if (previous->stopped) {
            previous = nullptr;
        }
    }
    if (interrupt != nullptr) {
        interrupt->update();
        if (interrupt->stopped) {
            // resume has already faded main in, so the end of this interrupt must not do it again.
            if (skip_resume) {
                skip_resume = false;
            } else if (main != nullptr) {
                main->fade(false, false);
            }
            interrupt = nullptr;
        }
    }
}

void music_context::play_interrupt(music_song* song, bool immediate) {
    if (interrupt != nullptr) {
        interrupt->fade_out_and_stop(true);
    }
    interrupt = song;
    if (interrupt != nullptr) {
        interrupt->play(immediate);
    }
    // A null song fades main out as well, but then no interrupt's end brings it back: that takes
    // resume or pause(false).
    if (main != nullptr) {
        main->fade(true, immediate);
    }
    // Clears a mark left by an earlier resume, which would keep main silent after this interrupt
    // ends.
    skip_resume = false;
}

void music_context::pause(bool pause, bool immediate) {
    if (main != nullptr) {
        main->fade(pause, immediate);
    }
    if (pause) {
        // Without immediate, previous is left to finish the fade-out it is already in.
        if (previous != nullptr && immediate) {
            previous->fade(true, true);
        }
        if (interrupt != nullptr) {
            interrupt->fade(true, immediate);
        }
    } else if (interrupt != nullptr && main == nullptr) {
        interrupt->fade(false, immediate);
    }
    running = !pause;
}

void music_context::resume() {
    if (main != nullptr) {
        main->fade(false, false);
    }
    if (interrupt != nullptr) {
        interrupt->fade_out_and_stop(false);
    }
    skip_resume = true;
    running = true;
}

void music_context::stop(bool immediate) {
    running = false;
    for (music_song* playing : {main, interrupt}) {
        if (playing != nullptr) {
            playing->fade_out_and_stop(immediate);
        }
    }
}
