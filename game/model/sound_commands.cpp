/*
 * Carries out the inventory, sound, music, curtain and metric requests of scripts. Most commands
 * check their input, convert numbers counted from 1 to indexes from 0 and pass the work to the
 * board. Sound effects are owned by a registry: a script gets a number from loading and uses it to
 * play, stop or pause the sound. The host points back to the object that serves it; where there is
 * none, a shared object without a board answers, so commands that need the board test for null
 * first.
 */
#include "game/model/sound_commands.h"

#include <lua.hpp>

#include "core/script/script_number.h"
#include "core/sound/sound_manager.h"
#include "core/text/format.h"
#include "core/window/platform_services.h"
#include "game/model/entity.h"
#include "game/model/lua_context_debug.h"
#include "game/model/script_commands.h"
#include "services/game_state/game_state.h"

using KS50::TString;

namespace {

constexpr const char* kSfxChannel = "sfx";
constexpr const char* kPlayUnknownId = "ERROR: Id %i doesn't exist. Called from";
constexpr const char* kStopUnknownId = "ERROR: Id %i doesn't exist";
// The group of the game's sound effects, the one `sfx_pause_all` holds.
constexpr int kEffectsGroup = 0;
// The top of the range the fader accepts, so this value is used as it is and not replaced by the
// fader's 0.9.
constexpr float kCurtainAlpha = 1.0f;

// Indexed by the cue enum, so the order must match it: kCueSting is 0 and kCueLillith is 3. A new
// cue needs an entry here before kCueCount grows.
const char* const kCueSoundFiles[] = {
    "sounds/general/sting.ogg",
    "sounds/general/mini_good.ogg",
    "sounds/general/mini_bad.ogg",
    "sounds/general/lillith.ogg",
};

void screen_centre(float& x, float& y) {
    int w = 0, h = 0;
    KS50::TPlatformServices::GetDisplaySize(w, h);
    x = static_cast<float>(w) / 2;
    y = static_cast<float>(h) / 2;
}

// The number argument truncated, as the binding converts it. Ids are counted from 1: NaN and
// numbers outside the int range name no sound.
int id_argument(lua_State* state) {
    // A missing or non-numeric argument reads as 0 in Lua. The registry never issues 0, so the
    // lookup fails and the caller logs the unknown id.
    return KS50::ScriptInt(lua_tonumber(state, 1), 0, "sound id");
}

}  // namespace

// The id given back last is reused first. With 1, 2 and 3 in use, removing 1 and then 2 makes the
// next additions 2, 1 and 4.
int sound_registry::add(std::unique_ptr<object_sound> sound) {
    int id;
    if (!free_ids_.empty()) {
        id = free_ids_.back();
        free_ids_.pop_back();
    } else {
        id = next_id_++;
    }
    sounds_[id] = std::move(sound);
    return id;
}

object_sound* sound_registry::find(int id) const {
    auto found = sounds_.find(id);
    return found != sounds_.end() ? found->second.get() : nullptr;
}

void sound_registry::remove(int id) {
    // Only an id that was really registered goes on the free list. Listing it twice would hand one
    // number to two sounds, and the second would replace the first in the map.
    if (sounds_.erase(id) > 0) {
        free_ids_.push_back(id);
    }
}

void sound_registry::clear() {
    sounds_.clear();
    // The free list has to go together with the counter. If a 2 stayed in it, that 2 would be
    // handed out, and the restarted counter would later reach 2 again.
    free_ids_.clear();
    next_id_ = 1;
}

sound_commands::sound_commands(script_commands& host, sound_command_board& owner)
    : host_(&host), board_(&owner) {
    host.sounds_set(this);
}

sound_commands::~sound_commands() {
    // A later object may have taken over the host by now, and its registration must stay. The
    // detached object has no host at all.
    if (host_ != nullptr && host_->sounds() == this) {
        host_->sounds_set(nullptr);
    }
}

sound_commands& sound_commands::of(const script_commands* host) {
    if (host != nullptr && host->sounds() != nullptr) {
        return *host->sounds();
    }
    // Lives until the program ends, so script bindings made to it do not dangle.
    static sound_commands detached;
    return detached;
}

const char* sound_commands::cue_sound_file(cue which) {
    return kCueSoundFiles[which];
}

void sound_commands::load_cue_sounds() {
    for (int which = 0; which < kCueCount; ++which) {
        cue_sounds_[which].load(kCueSoundFiles[which], false);
    }
}

// False when there is no board, no object of that name, or the board does not pick the item.
bool sound_commands::get_item(TString name, float x, float y) {
    if (board_ == nullptr) {
        return false;
    }
    entity* object = board_->object_find(name);
    return object != nullptr && board_->pick_item(object, x, y);
}

TString sound_commands::get_inv_item(int slot) {
    // Slot 1 is index 0. Slots below 1 never reach the board and give an empty name, as an empty
    // slot does.
    entity* item = board_ != nullptr && slot >= 1 ? board_->inventory_item_at(slot - 1) : nullptr;
    return item != nullptr ? item->name : TString();
}

int sound_commands::get_inv_n() {
    return board_ != nullptr ? board_->inventory_count() : 0;
}

void sound_commands::wtf_kill_inv() {
    if (board_ != nullptr) {
        board_->inventory_clear();
    }
}

void sound_commands::wtf_kill_item(TString name) {
    entity* object = board_ != nullptr ? board_->object_find(name) : nullptr;
    if (object == nullptr) {
        return;
    }
    // The drag ends before the removal, so the pointer is not left carrying an item that has gone
    // from the inventory.
    if (board_->dragged_get() == object) {
        board_->drag_cancel();
    }
    board_->inventory_remove(object);
}

void sound_commands::dont_save_item(TString name) {
    if (board_ != nullptr) {
        board_->unsaved_item_add(name);
    }
}

void sound_commands::add_drag_on(TString name) {
    entity* object = board_ != nullptr ? board_->scene_object_find(name) : nullptr;
    if (object != nullptr) {
        board_->draggable_add(object);
    }
}

// Fading in shows the curtain and fade_out hides it. Time and alpha are set before the show
// because the alpha is applied only when the curtain is next shown.
void sound_commands::fade_in(float seconds) {
    if (board_ == nullptr) {
        return;
    }
    board_->fader_set_time(seconds);
    board_->fader_set_max_alpha(kCurtainAlpha);
    float x = 0, y = 0;
    screen_centre(x, y);
    board_->fader_show(x, y);
}

void sound_commands::fade_out(float seconds) {
    if (board_ != nullptr) {
        board_->fader_set_time(seconds);
        board_->fader_hide();
    }
}

void sound_commands::cue_cue() {
    music_context_link* context = board_ != nullptr ? board_->music_current() : nullptr;
    if (context == nullptr) {
        return;
    }
    // The host's cue index counts from 1, so 3 plays the song at index 2. Below 1 the interrupt
    // still runs, with no song; too high a number gives null from the board.
    const int number = host_ != nullptr ? host_->cue_index() : 0;
    context->play_interrupt(number >= 1 ? board_->music_cue_at(number - 1) : nullptr, true);
}

void sound_commands::music_level_prog(KS50::TLuaTable* table) {
    if (board_ != nullptr && table != nullptr) {
        board_->music_map_load(*table);
    }
}

void sound_commands::context_start(int song, bool flag) {
    music_context_link* context = board_ != nullptr ? board_->music_current() : nullptr;
    if (context == nullptr) {
        return;
    }
    // The range is checked here because song_at states no result for a bad index. With four songs,
    // 4 plays index 3, while 5 interrupts with no song.
    const bool listed = song >= 1 && song <= context->song_count();
    context->play_interrupt(listed ? context->song_at(song - 1) : nullptr, flag);
}

void sound_commands::cue_sting() {
    object_sound_play(cue_sounds_[kCueSting]);
}

void sound_commands::cue_good() {
    object_sound_play(cue_sounds_[kCueGood]);
}

void sound_commands::cue_bad() {
    object_sound_play(cue_sounds_[kCueBad]);
}

void sound_commands::cue_lillith() {
    object_sound_play(cue_sounds_[kCueLillith]);
}

int sound_commands::sfx_load(TString file, bool looping) {
    if (board_ == nullptr) {
        return 0;
    }
    auto owned = std::make_unique<object_sound>();
    // The raw pointer is taken before ownership moves to the registry. It stays valid as the map
    // grows, until the sound is removed or its id is reassigned.
    object_sound* sound = owned.get();
    const int id = sounds_.add(std::move(owned));
    sound->load(file, looping);
    // A looping sound is also listed under the current scene. The id is returned whatever came of
    // the load, and 0 means there was no board.
    if (looping) {
        board_->scene_sound_add(sound);
    }
    return id;
}

int sound_commands::sfx_play(lua_State* state) {
    const int id = id_argument(state);
    if (object_sound* sound = sounds_.find(id)) {
        object_sound_play(*sound);
    } else {
        lua_context_debug(state, kSfxChannel, KS50::Format(kPlayUnknownId, id).CStr());
    }
    // The count of Lua results: the script gets nothing back, even for an unknown id.
    return 0;
}

int sound_commands::sfx_stop(lua_State* state) {
    const int id = id_argument(state);
    if (object_sound* sound = sounds_.find(id)) {
        sound->stop();
    } else {
        lua_context_debug(state, kSfxChannel, KS50::Format(kStopUnknownId, id).CStr());
    }
    return 0;
}

void sound_commands::sfx_pause(int id, bool paused) {
    // An unknown id is ignored without a log line, unlike in sfx_play and sfx_stop.
    if (object_sound* sound = sounds_.find(id)) {
        sound->pause_set(paused);
    }
}

float sound_commands::sfx_last_played_time(int id) {
    object_sound* sound = sounds_.find(id);
    return sound != nullptr ? sound->length_get() : 0.0f;
}

void sound_commands::sfx_pause_all(bool paused) {
    // Works on the manager's whole group and not on the registry, so it needs no board.
    if (KS50::TSoundManager* manager = KS50::TSoundManager::Get()) {
        manager->PauseGroup(paused, kEffectsGroup);
    }
}

void sound_commands::metric_act(TString task) {
    KS50::TGameState* state = KS50::TGameState::Get();
    if (state == nullptr) {
        return;
    }
    const TString scene = board_ != nullptr ? board_->current_scene_name() : TString();
    const TString shown = board_ != nullptr ? board_->scene_display_name(scene) : scene;
    // The order of these writes matters: the entries stand between begin-status and end-status,
    // and five of them share the key add-value, so only their position tells them apart. Without a
    // board both scene entries are empty.
    state->SetValue("begin-status", "TaskComplete");
    state->SetValue("add-value", task);
    state->SetValue("add-value", shown);
    state->SetValue("add-value", scene);
    state->SetValue("add-timer", "GameTime");
    state->SetValue("add-value", state->GetValue("SceneHintsUsed"));
    state->SetValue("add-value", state->GetValue("DifficultyMode"));
    state->SetIntValue("end-status", 0);
    state->SetIntValue("++NumberTasksCompleted", 1);
}

void sound_commands::metric_set(TString key, TString value) {
    if (KS50::TGameState* state = KS50::TGameState::Get()) {
        state->SetValue(key, value);
    }
}
