/*
 * Moves a position t between 0 and 1 and turns it into writes on an entity. start() puts t at the
 * beginning of the direction; tick() advances it by the frame time, stops or wraps it at the ends
 * and calls the virtual apply(), where the kinds differ. The path kinds blend two end points, and
 * recompute() must follow a change of an end. The timed kind compares t with last_t, its previous
 * position, to find the windows it entered.
 */
#include "game/model/fx.h"

#include <algorithm>
#include <cmath>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script_number.h"
#include "game/model/entity.h"
#include "game/model/frame_time.h"
#include "game/model/script_commands.h"
#include "game/model/var_bind.h"

void fx::start() {
    completed = false;
    t = dir == 1 ? 0.0f : 1.0f;
    play_set(true);
    // Runs last, so that a kind copying t here (fx_timed sets last_t) sees the new starting
    // position.
    on_start();
}

void fx::apply() {
    if (curve != nullptr && connector != nullptr) {
        connector->apply(curve->eval(t));
    }
}

void fx::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "name", &name, kVarString, "Name.", "");
    declare_property(binder, "completed", &completed, kVarBool, "Complete status.", "true");
    declare_property(binder, "playing", &playing, kVarBool, "Play status.", "false");
    declare_property(binder, "looping", &looping, kVarBool, "Looping status.", "false");
    declare_property(binder, "dir", &dir, kVarInt, "1 forward, -1 backwards.", "1");
    declare_property(binder, "t", &t, kVarFloat, "Current position 0 <= t <= 1.", "0");
    declare_property(binder, "speed", &speed, kVarFloat, "Speed. Zero means infinity really!", "1");
    declare_property(binder, "enabled", &enabled, kVarBool, "Enable status.", "true");
    // A kind whose state follows t lines up with the restored t.
    on_start();
}

void fx::set_target_param(ent_2d* target) {
    if (connector != nullptr) {
        connector->set_target(target);
    }
}

void fx::tick() {
    if (!playing) {
        return;
    }
    // time_set gives speed 0 for a duration of zero or less. t lands on the end here, and the
    // range test below stops an effect that does not loop.
    if (speed == 0) {
        jump_to_end();
    } else {
        t += speed * static_cast<float>(dir) * game_frame_time();
    }
    // A step longer than the whole effect still wraps into range, so the curves never read
    // past their data: forward into [0, 1), backward into (0, 1].
    if (dir == 1 && t >= 1) {
        if (looping) {
            t -= std::floor(t);
        } else {
            t = 1;
            completed = true;
            playing = false;
        }
    } else if (dir != 1 && t <= 0) {
        if (looping) {
            // floor rounds down, so -0.25 becomes 0.75; exactly -1 becomes 0, which the next test
            // turns into 1.
            t -= std::floor(t);
            if (t <= 0) {
                t = 1;
            }
        } else {
            t = 0;
            completed = true;
            playing = false;
        }
    }
    if (enabled) {
        apply();
    }
}

void fx::time_set(float seconds) {
    time = seconds;
    // Two seconds give 0.5 per second; zero, negative and NaN durations give 0, which tick()
    // treats as an instant jump.
    speed = seconds > 0 ? 1.0f / seconds : 0.0f;
}

void fx::play_set(bool on) {
    playing = on;
    if (!on) {
        completed = true;
    }
}

void fx::t_set(float position) {
    // NaN passes a clamp unchanged and every curve would then read it.
    position = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
    t = dir == 1 ? position : 1 - position;
    if (enabled) {
        apply();
    }
}

void fx::jump_to_end() {
    t = dir == 1 ? 1.0f : 0.0f;
    completed = true;
    if (enabled) {
        apply();
    }
}

void fx::curve_own(std::unique_ptr<fx_f> made) {
    // This frees the previous curve, so the raw pointer that apply() reads must follow at once.
    owned_curve_ = std::move(made);
    curve = owned_curve_.get();
}

void fx::connector_own(std::unique_ptr<fx_con> made) {
    owned_connector_ = std::move(made);
    connector = owned_connector_.get();
}

fx_pos::fx_pos() {
    curve = &line_;
}

namespace {

// Reads {x, y} into the point; a missing table leaves it.
void read_point(const KS50::TLuaTable& table, const char* key, float (&point)[2]) {
    if (std::unique_ptr<KS50::TLuaTable> sub = table.GetTable(key)) {
        point[0] = KS50::ScriptFloat(sub->GetNumberAt(1, 0), 0.0f, key);
        point[1] = KS50::ScriptFloat(sub->GetNumberAt(2, 0), 0.0f, key);
    }
}

}  // namespace

void fx_pos::set_ends(const KS50::TLuaTable& table) {
    read_point(table, "org", org);
    read_point(table, "dest", dest);
    recompute();
}

void fx_pos::apply() {
    // With org 10, dest 30 and v 0.25 the blend is 7.5 + 7.5 = 15. A v outside 0 to 1 carries the
    // point beyond an end.
    const float v = curve != nullptr ? curve->eval(t) : t;
    cur[0] = (1 - v) * org[0] + v * dest[0];
    cur[1] = (1 - v) * org[1] + v * dest[1];
    write_cur();
}

void fx_pos::write_cur() {
    con_x_.apply(cur[0]);
    con_y_.apply(cur[1]);
}

void fx_pos::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "org_x", &org[0], kVarFloat, "org[0]", "0");
    declare_property(binder, "org_y", &org[1], kVarFloat, "org[1]", "0");
    declare_property(binder, "dest_x", &dest[0], kVarFloat, "dest[0]", "0");
    declare_property(binder, "dest_y", &dest[1], kVarFloat, "dest[1]", "0");
    fx::declare_properties(binder);
    // Restored ends need their derived travel values again (the spiral's too).
    recompute();
}

void fx_pos::set_target_param(ent_2d* entity) {
    target = entity;
    con_x_.set_target(entity);
    con_y_.set_target(entity);
}

void fx_pos::org_set(float px, float py) {
    org[0] = px;
    org[1] = py;
    recompute();
}

void fx_pos::dest_set(float px, float py) {
    dest[0] = px;
    dest[1] = py;
    recompute();
}

void fx_pos::fix_pos() {
    if (target != nullptr) {
        target->pos_get(org[0], org[1]);
    } else {
        org[0] = cur[0];
        org[1] = cur[1];
    }
    recompute();
}

void fx_pos_acc::set_ends(const KS50::TLuaTable& table) {
    acc_cres = table.GetBool("acc_cres", false);
    fx_pos::set_ends(table);
}

// Offsets of 3 and 4 give length 5, unit {0.6, 0.8} and acceleration 10. Twice the length makes
// acceleration / 2 * v * v reach the length at v = 1.
void fx_pos_acc::recompute() {
    const float dx = dest[0] - org[0];
    const float dy = dest[1] - org[1];
    length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) {
        // Equal ends have no direction to divide out; the zeros keep apply() at org.
        unit[0] = unit[1] = 0;
        acceleration = 0;
    } else {
        unit[0] = dx / length;
        unit[1] = dy / length;
        acceleration = 2 * length;
    }
}

void fx_pos_acc::apply() {
    const float v = curve != nullptr ? curve->eval(t) : t;
    // For length 5 at v = 0.5, acc_cres has covered 1.25 and the other form 3.75; both run from 0
    // to 5.
    const float s =
        acc_cres ? acceleration / 2 * v * v : length - acceleration / 2 * (1 - v) * (1 - v);
    cur[0] = org[0] + unit[0] * s;
    cur[1] = org[1] + unit[1] * s;
    write_cur();
}

// Defaulted here and not in the header, where TLuaFunction is only declared: destroying the
// unique_ptr members needs the whole type.
fx_timed_entry::fx_timed_entry() = default;
fx_timed_entry::~fx_timed_entry() = default;
fx_timed_entry::fx_timed_entry(fx_timed_entry&&) noexcept = default;
fx_timed_entry& fx_timed_entry::operator=(fx_timed_entry&&) noexcept = default;

void fx_timed::start() {
    // Otherwise, among several windows, the one that fired last before a restart could not be the
    // first to fire after it.
    last_fired = nullptr;
    fx::start();
}

void fx_timed::entry_add(fx_timed_entry entry) {
    length = std::max(length, entry.end);
    // Held by pointer so that an entry's address, kept in last_fired, survives growth of the
    // vector. Times are still in seconds here.
    entries.push_back(std::make_unique<fx_timed_entry>(std::move(entry)));
}

// Call once, after the last entry_add: a second call would divide the windows again. Windows 0 to
// 2 and 2 to 4 seconds become 0 to 0.5 and 0.5 to 1, with speed 0.25.
void fx_timed::program_close() {
    // A program of zero length keeps its windows at 0; its speed 0 jumps it to the end.
    if (length > 0) {
        for (auto& entry : entries) {
            entry->start /= length;
            entry->end /= length;
        }
    }
    time_set(length);
}

void fx_timed::set_ends(const KS50::TLuaTable& table) {
    if (std::unique_ptr<KS50::TLuaTable> program = table.GetTable("program")) {
        for (int i = 1;; ++i) {
            std::unique_ptr<KS50::TLuaTable> item = program->GetTableAt(i);
            if (!item) {
                break;
            }
            fx_timed_entry entry;
            entry.name = item->GetString("name", KS50::TString());
            entry.start = KS50::ScriptFloat(item->GetNumber("start_time", 0), 0.0f, "start_time");
            entry.end = KS50::ScriptFloat(item->GetNumber("end_time", 0), 0.0f, "end_time");
            entry.reset = item->GetFunction("reset");
            entry.run = item->GetFunction("run");
            entry_add(std::move(entry));
        }
    }
    program_close();
}

void fx_timed::apply() {
    // A program of zero length has no window to enter: its one tick jumps to the end and
    // must not fire the resets of the windows it seems to pass.
    if (!(length > 0)) {
        last_t = t;
        return;
    }
    for (const auto& held : entries) {
        fx_timed_entry& entry = *held;
        if (entry.reset || entry.callback != nullptr) {
            float prev = last_t;
            float now = t;
            // A jump of more than half the range is taken as a wrap. Going forward from 0.9 to
            // 0.1, prev becomes -0.1, so a window starting at 0 is crossed; for one starting at 1,
            // now becomes 1.1 instead.
            if (looping && std::fabs(now - prev) > 0.5f) {
                if (dir == 1) {
                    if (entry.start == 1) {
                        now += 1;
                    } else {
                        prev -= 1;
                    }
                } else if (entry.start == 0) {
                    now -= 1;
                } else {
                    prev += 1;
                }
            }
            const bool crossed = (prev <= entry.start && entry.start <= now) ||
                                 (now <= entry.end && entry.end <= prev);
            // A start landed on exactly matches twice, first as now and in the next step as prev;
            // last_fired bars the repeat unless another window fired in between. A lone window is
            // exempt, or it would not fire again when looping.
            if (crossed && (&entry != last_fired || entries.size() == 1)) {
                if (entry.callback != nullptr) {
                    entry.callback->before_run();
                }
                if (entry.reset) {
                    entry.reset->Call(0);
                }
                if (entry.callback != nullptr) {
                    entry.callback->after_run();
                }
                last_fired = &entry;
            }
        }
        // t 0.6 in a window from 0.5 to 0.75 gives 0.4. An empty window gets -1, which avoids
        // dividing by zero and is skipped below.
        const float p =
            entry.start == entry.end ? -1.0f : (t - entry.start) / (entry.end - entry.start);
        if (p < 0 || p > 1) {
            continue;
        }
        if (entry.nested != nullptr) {
            entry.nested->t_set(p);
        }
        if (entry.run) {
            if (progress_sink != nullptr) {
                *progress_sink = p;
            }
            if (control != nullptr) {
                control->before_run();
            }
            entry.run->Call(0);
            if (control != nullptr) {
                control->after_run();
            }
        }
    }
    // Moved on only after the loop, since each entry must compare the same step.
    last_t = t;
}
