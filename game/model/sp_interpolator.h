// Key-frame tracks of the presentation timelines: a track holds (time, value) keys and says
// how a value runs between two of them.
#pragma once

#include <cstddef>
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

    // The value at time t, kept in `value`: between two keys their blend; from the last key
    // on, and before the first, that key's own value; with equal key times the later key
    // wins. Without keys 0, and `value` stays as it was. The search is bounded whatever
    // order the keys came in.
    float eval(float t);

    std::vector<key> keys;
    // The key that begins the segment in use: consecutive times search no further.
    size_t current = 0;
    float value = 0;

private:
    // Whether t lies in the segment from key i: at or after it and before the next key.
    bool in_segment(size_t i, float t) const;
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
