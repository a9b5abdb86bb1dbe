/*
 * Builds tracks from a Lua description and plays them. Loading gives each track its entity, its
 * show windows and one interpolator per channel. Advancing moves the common time and, while that
 * is within the length, has the tracks compute their channel values; drawing only hands the stored
 * values to the entities. An advance therefore has to come before a draw, as a freshly loaded
 * track is inactive.
 */
#include "game/model/sp_timeline.h"

#include <algorithm>
#include <cmath>

#include <lua.hpp>

#include "core/script/lua_table.h"
#include "core/script/script_number.h"
#include "game/model/datatype.h"
#include "game/model/ent_text.h"
#include "game/model/ent_texture.h"
#include "game/model/frame_time.h"
#include "game/model/game_string.h"

namespace {

// A full turn as the rotation wraps it.
constexpr float kTurn = 6.2831855f;
constexpr int kTextFontSize = 30;

std::unique_ptr<ent_2d> track_entity(const KS50::TLuaTable& desc) {
    const KS50::TString picture = desc.GetString("gfx", KS50::TString());
    // A description that names both a picture and a text becomes a picture; the text is not looked
    // at.
    if (picture.IsNotEmpty()) {
        auto shown = std::make_unique<ent_texture>();
        shown->blend_mode_set(KS50::ScriptInt(desc.GetNumber("blend", 0), 0, "blend"));
        shown->load_image(picture);
        return shown;
    }
    const KS50::TString text_id = desc.GetString("txt", KS50::TString());
    if (text_id.IsEmpty()) {
        return nullptr;
    }
    auto shown = std::make_unique<ent_text>();
    text_spec layout;
    layout.text = game_string(text_id);
    layout.width = 0;
    layout.height = 0;
    layout.font_size = kTextFontSize;
    shown->graphic_build(layout);
    return shown;
}

// Whether the entry is a number (a number text does not count), and its value.
bool number_field(const KS50::TLuaTable& table, const char* key, float& value) {
    if (!table.PushField(key)) {
        return false;
    }
    lua_State* state = table.GetState();
    // The type itself is compared because lua_isnumber would also accept a text such as "12".
    const bool number = lua_type(state, -1) == LUA_TNUMBER;
    if (number) {
        value = static_cast<float>(lua_tonumber(state, -1));
    }
    // Takes the looked-up entry off again, number or not; otherwise each key tried would leave one
    // more value on the Lua stack.
    lua_pop(state, 1);
    return number;
}

}  // namespace

const char* const sp_track::kChannelNames[kChannelCount] = {"x", "y", "sx", "sy", "r", "rn", "a"};

sp_track::sp_track() {
    for (int c = 0; c < kChannelCount; ++c) {
        if (c == kSpin) {
            channels[c] = std::make_unique<sp_int_spin>();
        } else {
            channels[c] = std::make_unique<sp_int_linear>();
        }
    }
}

void sp_track::eval(float t) {
    // Both ends of the window count as inside. Outside it the channels are not evaluated and keep
    // their earlier values.
    active = !show.empty() && show.front().first <= t && t <= show.front().second;
    if (!active) {
        return;
    }
    for (const std::unique_ptr<sp_interpolator>& c : channels) {
        c->eval(t);
    }
}

void sp_track::draw(float offset_x, float offset_y) {
    if (!active || !entity) {
        return;
    }
    // The spin is 0 at its keys, so it adds turns on top of the angle that the rotation channel
    // holds. The remainder keeps its sign: three half turns become one half turn, and minus three
    // become minus one.
    const float turn = std::fmod(channels[kRotation]->value + channels[kSpin]->value, kTurn);
    entity->pos_set(channels[kX]->value + offset_x, channels[kY]->value + offset_y);
    // A channel without keys still holds 0, and that is what the entity gets, for scale and alpha
    // too.
    entity->scale_xy_set(channels[kScaleX]->value, channels[kScaleY]->value);
    entity->rotation_set(turn);
    entity->alpha_set(channels[kAlpha]->value);
    entity->draw();
}

void sp_timeline::load(const KS50::TLuaTable& description) {
    tracks.clear();
    length = 0;
    for (int i = 1;; ++i) {
        std::unique_ptr<KS50::TLuaTable> desc = description.GetTableAt(i);
        if (!desc) {
            break;
        }
        auto track = std::make_unique<sp_track>();
        // A track without an entity is kept all the same, since its windows still count for the
        // length.
        track->entity = track_entity(*desc);
        if (std::unique_ptr<KS50::TLuaTable> windows = desc->GetTable("show")) {
            for (int w = 1;; ++w) {
                std::unique_ptr<KS50::TLuaTable> window = windows->GetTableAt(w);
                if (!window) {
                    break;
                }
                const float start = static_cast<float>(window->GetNumberAt(1, 0));
                const float end = static_cast<float>(window->GetNumberAt(2, 0));
                track->show.emplace_back(start, end);
                // The windows may come in any order; the latest end wins, and it starts from 0.
                track->last_end = std::max(track->last_end, end);
            }
        }
        if (std::unique_ptr<KS50::TLuaTable> frames = desc->GetTable("params")) {
            for (int k = 1;; ++k) {
                std::unique_ptr<KS50::TLuaTable> frame = frames->GetTableAt(k);
                if (!frame) {
                    break;
                }
                const float t = static_cast<float>(frame->GetNumber("t", 0));
                for (int c = 0; c < sp_track::kChannelCount; ++c) {
                    float value = 0;
                    // A frame may name just some channels. With x given at times 0 and 2 and alpha
                    // alone at 1, x gets no key at 1 and runs straight from 0 to 2.
                    if (number_field(*frame, sp_track::kChannelNames[c], value)) {
                        track->channels[c]->key_add(t, value);
                    }
                }
            }
        }
        length = std::max(length, track->last_end);
        tracks.push_back(std::move(track));
    }
    // An offset or looping set before loading is lost here, so both have to be set afterwards.
    offset_x = offset_y = 0;
    looping = false;
    rewind();
}

void sp_timeline::update() {
    advance(game_frame_time());
}

void sp_timeline::advance(float seconds) {
    time += seconds;
    // A zero length has nothing to loop over: it finishes like any other.
    if (looping && time > length && length > 0) {
        // Keeps the overshoot: with a length of 2, a time of 2.5 goes on at 0.5.
        time = std::fmod(time, length);
    }
    if (time <= length) {
        for (const std::unique_ptr<sp_track>& track : tracks) {
            track->eval(time);
        }
    } else {
        // The tracks are not evaluated past the end, so drawing goes on with their last state. The
        // mark stays until a rewind or a new load.
        finished = true;
    }
}

void sp_timeline::draw() {
    for (const std::unique_ptr<sp_track>& track : tracks) {
        track->draw(offset_x, offset_y);
    }
}
