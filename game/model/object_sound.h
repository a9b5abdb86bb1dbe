// A sound slot of the game: one sound name stands for a set of numbered variants (door.ogg,
// door2.ogg, door3.ogg, ...) of which one, chosen at random, plays each time. The slot keeps
// the voice it started last, so that the game can stop, pause or turn it down.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"

namespace KS50 {
class TSound;
class TSoundInstance;
}  // namespace KS50

class object_sound {
public:
    object_sound() = default;
    ~object_sound();
    object_sound(const object_sound&) = delete;
    object_sound& operator=(const object_sound&) = delete;

    // Finds the name through the folder prefixes and fetches every variant present, in
    // `group`. A " loop" in the name also makes the slot loop (and is not part of the file
    // name). True when at least one variant loaded.
    bool load(const KS50::TString& file, bool looping, int group = 0, bool in_memory = false);
    // Plays one variant at random (no fade) and keeps its voice; nothing without variants.
    void play();
    // Kills the kept voice at once.
    void stop();
    // Stops every voice of every variant.
    void stop_all();
    void volume_set(float volume);
    void pause_set(bool paused);
    // Seconds of the sound of the kept voice; 0 while no voice was started.
    float length_get() const;
    // Lets go of the kept voice and the variants, as a new slot.
    void clear();

    // Every slot that holds variants, whoever owns it: the exit lets go of all their sounds
    // before the sound manager goes, even those of slots that statics keep for longer.
    static const std::vector<object_sound*>& loaded_slots();
    static void release_all();

    bool looping() const { return looping_; }
    bool playing() const { return playing_; }
    const KS50::TString& file() const { return file_; }
    size_t variant_count() const { return variants_.size(); }
    const std::shared_ptr<KS50::TSoundInstance>& current() const { return current_; }

private:
    std::vector<std::shared_ptr<KS50::TSound>> variants_;
    std::shared_ptr<KS50::TSoundInstance> current_;
    bool looping_ = false;
    KS50::TString file_;
    bool playing_ = false;
};

inline void object_sound_play(object_sound& sound) {
    sound.play();
}

// The sound for a name in a group, kept in memory when asked: the request of `LoadSound`.
std::shared_ptr<KS50::TSound> load_sound_asset(const KS50::TString& name, bool in_memory,
                                               int group);

// The click of the developer tools, loaded when they start and cleared when they end.
object_sound& debug_click_sound();
