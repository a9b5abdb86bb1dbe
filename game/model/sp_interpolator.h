// Key-frame tracks of the presentation timelines: a track holds (time, value) keys and says
// how a value runs between two of them.
#pragma once

#include <vector>

class sp_interpolator {
public:
    struct key {
        float time;
        float value;
    };

    virtual ~sp_interpolator() = default;
    virtual void key_add(float time, float value) { keys.push_back({time, value}); }
    // The value between keys a and b at x (0 at a, 1 at b).
    virtual float interpolate(const key& a, const key& b, float x) const = 0;
    // The value shown at a key itself.
    virtual float key_value(const key& k) const = 0;

    std::vector<key> keys;
};

class sp_int_linear : public sp_interpolator {
public:
    float interpolate(const key& a, const key& b, float x) const override {
        return (1 - x) * a.value + x * b.value;
    }
    float key_value(const key& k) const override { return k.value; }
};

// The key's value counts whole turns made over the way to the next key.
class sp_int_spin : public sp_interpolator {
public:
    float interpolate(const key& a, const key&, float x) const override;
    float key_value(const key&) const override { return 0; }
};
