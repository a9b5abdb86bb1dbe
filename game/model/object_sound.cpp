/*
 * Loads the numbered variants of a sound name, plays one at random and keeps the voice started
 * last. A successful load enters the slot in a process-wide list, and `clear` and the destructor
 * take it out, so `release_all` can empty whatever slots are still listed. `stop`, `volume_set`
 * and `pause_set` act on the kept voice, while `stop_all` goes through the variants.
 */
#include "game/model/object_sound.h"

#include <algorithm>

#include "core/files/file_index.h"
#include "core/sound/sound.h"
#include "core/sound/sound_instance.h"
#include "core/text/format.h"
#include "game/model/path_helper.h"
#include "game/model/random_helpers.h"

using KS50::TString;

namespace {

constexpr const char* kLoopMark = " loop";
constexpr const char* kOggExtension = ".ogg";

}  // namespace

// The options travel inside the request text: "door.ogg" in group 2, kept in memory, asks for
// "door.ogg?group=2,inmemory".
std::shared_ptr<KS50::TSound> load_sound_asset(const TString& name, bool in_memory, int group) {
    TString request = KS50::Format("%s?group=%d", name, group);
    if (in_memory) {
        request += ",inmemory";
    }
    return KS50::LoadSound(request, false);
}

namespace {

// Never destroyed: slots that statics own forget themselves at process exit, whatever the
// order the statics go in.
std::vector<object_sound*>& LoadedSlots() {
    static auto* slots = new std::vector<object_sound*>;
    return *slots;
}

// A slot that is not listed is no error: nothing matches and an empty range is erased, so `clear`
// followed by the destructor is fine.
void Forget(const object_sound* slot) {
    std::vector<object_sound*>& slots = LoadedSlots();
    slots.erase(std::remove(slots.begin(), slots.end(), slot), slots.end());
}

}  // namespace

object_sound::~object_sound() {
    Forget(this);
}

const std::vector<object_sound*>& object_sound::loaded_slots() {
    return LoadedSlots();
}

void object_sound::release_all() {
    // A copy: clearing a slot takes it out of the list.
    const std::vector<object_sound*> slots = LoadedSlots();
    for (object_sound* slot : slots) {
        slot->clear();
    }
}

// The kept voice is left alone, so `stop` still reaches a voice started before a reload.
bool object_sound::load(const TString& file, bool looping, int group, bool in_memory) {
    variants_.clear();
    looping_ = looping;
    file_ = file;
    TString name = file;
    // `file_` keeps the name as it was given, with the mark; the search uses the name without it.
    if (name.Find(kLoopMark) >= 0) {
        looping_ = true;
        name.Replace(kLoopMark, "");
    }
    const TString path = path_helper::find(name);
    if (path.IsEmpty()) {
        return false;
    }
    const int extension = path.Find(kOggExtension);
    // From "snd/door.ogg" the base is "snd/door", which gives "snd/door2.ogg", then
    // "snd/door3.ogg". The first missing number ends the search, so a door4 without a door3 is not
    // reached. A file that exists but does not load is skipped without ending it.
    const TString base = extension >= 0 ? path.Substring(0, extension) : path;
    TString variant = path;
    for (int n = 2; KS50::FileExists(variant); ++n) {
        if (std::shared_ptr<KS50::TSound> sound = load_sound_asset(variant, in_memory, group)) {
            variants_.push_back(std::move(sound));
        }
        variant = KS50::Format("%s%d.ogg", base, n);
    }
    if (variants_.empty()) {
        Forget(this);
        return false;
    }
    // A reload finds the slot already listed; the check keeps it to one entry.
    if (std::find(LoadedSlots().begin(), LoadedSlots().end(), this) == LoadedSlots().end()) {
        LoadedSlots().push_back(this);
    }
    return true;
}

void object_sound::play() {
    if (variants_.empty()) {
        return;
    }
    const size_t pick = random_next() % variants_.size();
    // The new voice replaces the kept one, and `stop` then no longer reaches the earlier voice.
    current_ = variants_[pick]->Play(looping_, 0.0f);
    // A one-shot sound leaves the flag as it was, since nothing here learns when a voice runs out.
    if (looping_) {
        playing_ = true;
    }
}

void object_sound::stop() {
    if (current_) {
        current_->Kill(0.0f);
    }
    playing_ = false;
}

void object_sound::stop_all() {
    for (const std::shared_ptr<KS50::TSound>& sound : variants_) {
        sound->Stop();
    }
}

// Without a kept voice the volume is dropped, not remembered for the next `play`.
void object_sound::volume_set(float volume) {
    if (current_) {
        current_->SetVolume(volume);
    }
}

void object_sound::pause_set(bool paused) {
    if (current_) {
        current_->Pause(paused, 0.0f);
    }
}

float object_sound::length_get() const {
    if (!current_) {
        return 0.0f;
    }
    std::shared_ptr<KS50::TSound> sound = current_->GetSound();
    return sound ? sound->GetLength() : 0.0f;
}

void object_sound::clear() {
    Forget(this);
    current_.reset();
    variants_.clear();
    looping_ = false;
    playing_ = false;
    file_ = TString();
}

object_sound& debug_click_sound() {
    static object_sound click;
    return click;
}
