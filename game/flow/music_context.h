// A music context: a small program of songs (play this song, then that one, jump back, stop)
// with the song that plays, the one fading out behind it, and an interrupt (a cue) played over
// it while the program's song is faded out.
#pragma once

#include <memory>
#include <vector>

#include "game/flow/music_song.h"
#include "game/model/sound_commands.h"

namespace KS50 {
class TLuaTable;
}  // namespace KS50

class music_context : public music_context_link {
public:
    enum step_kind { kStepPlay = 1, kStepGoTo = 2 };
    struct step {
        int kind = kStepPlay;
        int value = 0;
    };

    music_context() = default;
    ~music_context() override;
    music_context(const music_context&) = delete;
    music_context& operator=(const music_context&) = delete;

    // Adds the song and answers its index (from 1).
    int song_add(const music_song_record& record);
    void step_add(int kind, int value) { program.push_back({kind, value}); }
    // Reads a program table: from index 1 to the first entry that is no table, a step with a
    // `load` name adds its song and a play step, any other a go-to step (`go_to`).
    void program_load(const KS50::TLuaTable& table, float fade);

    // Index from 1; out of range plays nothing but still makes the program run.
    void play_song(int index, bool immediate);
    // A step at or past the end (or negative) is step 0; the position does not move.
    void play_step(int step_index, bool immediate);
    void update();
    void play_interrupt(music_song* song, bool immediate) override;
    void pause(bool pause, bool immediate);
    // Back from an interrupt now: the program's song fades in, the interrupt out.
    void resume();
    void stop(bool immediate);

    // The song at the index from 1; null out of range.
    music_song* song(int index) const;
    int song_count() const override { return static_cast<int>(songs.size()); }
    music_song* song_at(int index) const override { return song(index + 1); }
    // Whether the song is one of this context's.
    bool owns(const music_song* song) const;

    music_song* main = nullptr;
    music_song* previous = nullptr;
    music_song* interrupt = nullptr;
    int position = 0;
    std::vector<std::unique_ptr<music_song>> songs;
    std::vector<step> program;
    bool skip_resume = false;
    bool running = false;

private:
    // Follows go-to steps at most as many times as the program has steps: a cycle of jumps
    // that never reaches a song ends there, logged.
    void play_step_bounded(int step_index, bool immediate, int jumps_left);
};
