// Presentation timelines: a small key-framed animation described by a Lua table. Each track
// is one picture or one line of text, shown during a time window, whose position, scale,
// rotation and alpha follow key frames. Story and presentation objects load one from the table
// a data script leaves in a global, advance it every frame, draw it at an offset and ask
// whether it has finished.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "game/model/entity.h"
#include "game/model/sp_interpolator.h"

namespace KS50 {
class TLuaTable;
}

class sp_track {
public:
    // The animated values, in the order of their interpolators.
    enum channel { kX, kY, kScaleX, kScaleY, kRotation, kSpin, kAlpha, kChannelCount };
    // The names the key-frame tables use, in channel order.
    static const char* const kChannelNames[kChannelCount];

    sp_track();

    // Whether t lies in the first show window (the others only count for the length), then
    // the channels at t while it does.
    void eval(float t);
    // Skipped while not active.
    void draw(float offset_x, float offset_y);

    // A picture or a text; null for a track that names neither (it draws nothing).
    std::unique_ptr<ent_2d> entity;
    std::vector<std::pair<float, float>> show;
    float last_end = 0;
    std::unique_ptr<sp_interpolator> channels[kChannelCount];
    bool active = false;
};

class sp_timeline {
public:
    // Builds the tracks of the description array (entries 1, 2, ... up to the first that is
    // no table); the length is the latest end of any show window. Rewinds, not looping.
    void load(const KS50::TLuaTable& description);
    void rewind() {
        time = 0;
        finished = false;
    }
    void offset_set(float x, float y) {
        offset_x = x;
        offset_y = y;
    }
    // Advances by the game's frame time and evaluates the tracks.
    void update();
    // The same after a frame of `seconds`.
    void advance(float seconds);
    void draw();

    std::vector<std::unique_ptr<sp_track>> tracks;
    float time = 0;
    float length = 0;
    float offset_x = 0;
    float offset_y = 0;
    bool finished = false;
    bool looping = false;
};
