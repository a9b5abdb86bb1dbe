// Timed effects. An effect runs its position t from 0 to 1 (or back) over its duration and
// turns t into a change of an entity: a curve maps t to a value, a connector writes the value.
// Objects keep a list of effects that scripts attach and steer by name; each owner ticks its
// effects once per frame by the game's frame time.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/fx_curves.h"

class ent_2d;
class timed_control_callback;
class var_bind_callback;

namespace KS50 {
class TLuaFunction;
class TLuaTable;
}  // namespace KS50

class fx {
public:
    fx() = default;
    fx(const fx&) = delete;
    fx& operator=(const fx&) = delete;
    virtual ~fx() = default;

    // Plays from the start of the present direction.
    virtual void start();
    virtual void on_object_draw() {}
    virtual void on_sprite_draw() {}
    // Reads the kind's end values from its description table.
    virtual void set_ends(const KS50::TLuaTable&) {}
    virtual void on_start() {}
    virtual void apply();
    virtual void declare_properties(var_bind_callback& binder);
    virtual void set_target_param(ent_2d* target);

    // One frame step by the game's frame time.
    void tick();
    void time_set(float seconds);
    void dir_set(int direction) { dir = direction; }
    void play_set(bool on);
    void looping_set(bool on) { looping = on; }
    void enabled_set(bool on) { enabled = on; }
    // t is given along the present direction: backward, 0.25 stores 0.75.
    void t_set(float position);
    void jump_to_end();

    // A general effect owns the curve and connector made for it; the kinds point these at
    // members of their own.
    void curve_own(std::unique_ptr<fx_f> made);
    void connector_own(std::unique_ptr<fx_con> made);

    int dir = 1;
    float t = 0;
    float speed = 1;
    bool enabled = true;
    float time = 1;
    fx_f* curve = nullptr;
    fx_con* connector = nullptr;
    KS50::TString name;
    float* progress_sink = nullptr;
    bool completed = true;
    bool playing = false;
    bool looping = false;
    float numeric_x = 0;
    float numeric_y = 0;

private:
    std::unique_ptr<fx_f> owned_curve_;
    std::unique_ptr<fx_con> owned_connector_;
};

// A straight path from org to dest through the x and y connectors.
class fx_pos : public fx {
public:
    fx_pos();

    // Reads "org" and "dest" ({x, y}; a missing table leaves the point as it is).
    void set_ends(const KS50::TLuaTable& table) override;
    void apply() override;
    void declare_properties(var_bind_callback& binder) override;
    void set_target_param(ent_2d* entity) override;
    // Derives the kind's travel values after an end point changed.
    virtual void recompute() {}

    void org_set(float px, float py);
    void dest_set(float px, float py);
    // The origin becomes the target's position, or without a target the last computed one.
    void fix_pos();

    ent_2d* target = nullptr;
    float org[2] = {0, 0};
    float dest[2] = {0, 0};
    float cur[2] = {0, 0};

protected:
    void write_cur();

    fx_linear line_;
    fx_con_x con_x_;
    fx_con_y con_y_;
};

// The straight path with constant acceleration: slow to fast with acc_cres, else fast to slow.
class fx_pos_acc : public fx_pos {
public:
    void set_ends(const KS50::TLuaTable& table) override;
    void apply() override;
    void recompute() override;

    float unit[2] = {0, 0};
    float acceleration = 0;
    float length = 0;
    bool acc_cres = false;
};

// One window of a timed program. Owns its two functions, so entries move and never copy.
struct fx_timed_entry {
    fx_timed_entry();
    ~fx_timed_entry();
    fx_timed_entry(fx_timed_entry&&) noexcept;
    fx_timed_entry& operator=(fx_timed_entry&&) noexcept;

    KS50::TString name;
    float start = 0;
    float end = 0;
    // Native form of the window's reset: run around it (not owned).
    timed_control_callback* callback = nullptr;
    std::unique_ptr<KS50::TLuaFunction> reset;
    std::unique_ptr<KS50::TLuaFunction> run;
    // An effect whose t follows the window's local progress (not owned).
    fx* nested = nullptr;
};

// A program of time windows: each window's reset runs once when the position enters it and
// its run on every step inside it.
class fx_timed : public fx {
public:
    void start() override;
    // Reads "program"; the effect lasts as long as the latest window ends.
    void set_ends(const KS50::TLuaTable& table) override;
    void on_start() override { last_t = t; }
    void apply() override;

    void entry_add(fx_timed_entry entry);
    // Divides the windows by the program's length and takes it as the duration.
    void program_close();

    std::vector<std::unique_ptr<fx_timed_entry>> entries;
    float length = 0;
    float last_t = 0;
    const fx_timed_entry* last_fired = nullptr;
    timed_control_callback* control = nullptr;
};
