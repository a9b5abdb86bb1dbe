#include "game/model/ent_animation.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "core/text/format.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/model/path_helper.h"
#include "game/model/script_file_table.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "animation";
constexpr const char* kCustomGlobal = "custom_anim";
// A custom entry's step count is a number from a data file: a typo of a few zeros must not
// make the sequence eat the memory. Steps past this many are dropped.
constexpr double kMaxSteps = 1 << 20;

}  // namespace

ent_animation::ent_animation() : ent_collection(kKindEntAnimation, "ent_animation") {}

void ent_animation::steps_set(int count) {
    steps = count;
    // The counter runs over the steps.
    anim.frames = count;
}

void ent_animation::add_frame(std::unique_ptr<ent_2d> frame) {
    ent_collection::add_frame(std::move(frame));
    steps_set(count);
}

void ent_animation::clear() {
    ent_collection::clear();
    sequence.clear();
    custom = false;
    steps_set(0);
}

bool ent_animation::load_custom_anim(const TString& config_file, const TString& folder,
                                     const TString& extension) {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TScript* script = windows != nullptr ? windows->GetScript() : nullptr;
    if (script == nullptr) {
        // Without the game's script (tools, tests) the file only needs a state to define its
        // table in.
        KS50::TScript own;
        return load_custom_anim(own, config_file, folder, extension);
    }
    return load_custom_anim(*script, config_file, folder, extension);
}

bool ent_animation::load_custom_anim(KS50::TScript& script, const TString& config_file,
                                     const TString& folder, const TString& extension) {
    const TString found = path_helper::find(config_file);
    std::unique_ptr<KS50::TLuaTable> table =
        found.IsEmpty()
            ? nullptr
            : run_file_for_table(script, found, kCustomGlobal, kChannel, "Custom animation");
    if (!table) {
        custom = false;
        steps_set(0);
        return false;
    }
    clear();
    table->Push();
    const int entries = static_cast<int>(lua_objlen(script.GetState(), -1));
    lua_pop(script.GetState(), 1);
    for (int i = 1; i <= entries; ++i) {
        std::unique_ptr<KS50::TLuaTable> entry = table->GetTableAt(i);
        if (!entry) {
            continue;
        }
        const TString name = entry->GetStringAt(1, TString());
        const TString picture = path_helper::find(
            KS50::Format("%s%s.%s", folder.CStr(), name.CStr(), extension.CStr()));
        if (picture.IsNotEmpty()) {
            std::unique_ptr<ent_2d> frame = picture_frame(picture);
            if (count == 0) {
                size_set(frame->width, frame->height);
            }
            ent_collection::add_frame(std::move(frame));
        }
        // A missing picture adds no frame, yet its steps still name index i - 1: they show
        // whichever frame ends up there, or nothing.
        const double wanted = entry->GetNumberAt(2, 0);
        const double room = kMaxSteps - static_cast<double>(sequence.size());
        const int repeat = std::isnan(wanted) ? 0 : static_cast<int>(std::clamp(wanted, 0.0, room));
        sequence.insert(sequence.end(), repeat, i - 1);
    }
    steps_set(static_cast<int>(sequence.size()));
    custom = true;
    return true;
}

void ent_animation::show_step(int step) {
    const int length = custom ? static_cast<int>(sequence.size()) : count;
    if (step < 0 || step >= length) {
        select(0);
        return;
    }
    select(custom ? sequence[step] + 1 : step + 1);
}

void ent_animation::draw_step(int step, float step_alpha, float px, float py) {
    alpha_set(step_alpha);
    show_step(step);
    ent_collection::draw_at(px, py);
}

void ent_animation::draw_at(float px, float py) {
    anim.advance();
    const float position = anim.position;
    // The position can come from a saved game: NaN shows the first step, a number past the
    // int range none.
    const int p = KS50::ScriptInt(std::floor(position), 0, "animation frame");
    const float f = position - static_cast<float>(p);
    if (p > steps - 1) {
        select(0);
        return;
    }
    if (mix == 0) {
        show_step(p);
        ent_collection::draw_at(px, py);
        return;
    }
    const float a = alpha;
    const float h = mix / 2;
    const int length = static_cast<int>(sequence.size());
    // Repeated pictures of a custom sequence are not mixed with themselves.
    const bool out_of_previous =
        f <= h && (!custom || (p > 0 && p < length && sequence[p] != sequence[p - 1]));
    if (out_of_previous) {
        if (p > 0) {
            draw_step(p - 1, (1 - (f + h) / mix) * a, px, py);
        }
        draw_step(p, a, px, py);
        alpha_set(a);
        return;
    }
    const bool into_next =
        h > 1 - f && (!custom || (p + 1 < length && p >= 0 && sequence[p] != sequence[p + 1]));
    if (into_next) {
        draw_step(p, a, px, py);
        if (steps >= p + 2) {
            draw_step(p + 1, ((f - 1 + h) / mix) * a, px, py);
        }
        alpha_set(a);
        return;
    }
    show_step(p);
    ent_collection::draw_at(px, py);
}
