/*
 * Draws a dot and a pulsing ripple on each reached area of the progress map. Initialisation reads
 * the pictures and areas from the script's tables, compares each area's place with the visited
 * list and stores the result, so drawing never consults the game's variables. One dot, one ripple
 * and one timer serve all areas, which therefore pulse in step.
 */
#include "game/windows/win_ipad_progress.h"

#include <algorithm>

#include "core/script/lua_object_wrapper.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/game_vars.h"
#include "game/windows/section_2d.h"
#include "game/windows/win_globals.h"

using KS50::TLuaTable;
using KS50::TString;

namespace {

// Over one run the ripple grows by this much of its own size.
constexpr float kRippleGrowth = 2;

}  // namespace

// With a quarter of the run left, alpha is 0.25 and scale is 0.75 * 2 + 1 = 2.5.
ripple_look ripple_at(float fraction_left) {
    return {fraction_left, (1 - fraction_left) * kRippleGrowth + 1};
}

win_ipad_progress::win_ipad_progress() {
    ripple_timer_.reset();
    fade_add(&dot_);
    fade_add(&ripple_);
}

win_ipad_progress::~win_ipad_progress() = default;

void win_ipad_progress::after_post_children_init() {
    std::unique_ptr<TLuaTable> settings;
    if (KS50::TScript* script = window_globals::script()) {
        if (std::unique_ptr<TLuaTable> ipad = script->GetGlobalTable(kTable)) {
            settings = ipad->GetTable(kSettings);
        }
    }
    float wave_time = 0;
    if (settings != nullptr) {
        dot_.load_image(settings->GetString("dot_img", TString()));
        ripple_.load_image(settings->GetString("dot_wave_img", TString()));
        if (std::unique_ptr<TLuaTable> areas = settings->GetTable(kAreas)) {
            areas_read(*areas);
        }
        wave_time = static_cast<float>(settings->GetNumber("dot_wave_time", 0));
    }
    ripple_timer_.range_set(wave_time, 0);
    ripple_timer_.start();
    settings.reset();
    // Reading the areas hid the layout windows of every one; this pass brings back those of the
    // reached areas.
    for (const progress_area& area : areas_) {
        if (area.reached) {
            lines_show(area.name, true);
        }
    }
    win_ipad_app::after_post_children_init();
}

void win_ipad_progress::areas_read(const TLuaTable& table) {
    const std::vector<TString>& visited = game_vars::get().active_places;
    std::unique_ptr<KS50::TLuaObjectWrapper> key;
    // The same key object is handed back to each Next call; it also supplies the area's name,
    // while the value holds its array.
    while (std::unique_ptr<KS50::TLuaObjectWrapper> value = table.Next(&key)) {
        const TLuaTable entry(*value);
        progress_area area;
        area.name = key->ToString();
        area.x = static_cast<float>(entry.GetNumberAt(1, 0));
        area.y = static_cast<float>(entry.GetNumberAt(2, 0));
        area.place = entry.GetStringAt(3, TString());
        // Needs an exact match of the place name; places visited later do not change the stored
        // flag.
        area.reached = std::find(visited.begin(), visited.end(), area.place) != visited.end();
        const TString picture = entry.GetStringAt(4, TString());
        // Without a file name the pointer stays null, which areas_draw tests before drawing.
        if (!picture.IsEmpty()) {
            area.picture = std::make_unique<ent_texture_somnar>();
            area.picture->load_image(picture);
            area.picture->pos_set(static_cast<float>(entry.GetNumberAt(5, 0)),
                                  static_cast<float>(entry.GetNumberAt(6, 0)));
        }
        lines_show(area.name, false);
        areas_.push_back(std::move(area));
    }
}

void win_ipad_progress::Draw() {
    win_ipad_app::Draw();
    // Drawn before the timer's step, so the first frame shows the ripple as it was started.
    in_2d_section([this] { areas_draw(); });
    if (ripple_timer_.running()) {
        ripple_timer_.tick();
        // Restarting on expiry is what makes the ripple repeat.
        if (ripple_timer_.take_expired()) {
            ripple_timer_.start();
        }
    }
}

void win_ipad_progress::lines_show(const TString& area, bool on) {
    show_child(TString(kLayoutPrefix) + area + kLineSuffix, on);
    show_child(TString(kLayoutPrefix) + area, on);
}

void win_ipad_progress::areas_draw() {
    const ripple_look look = ripple_at(ripple_timer_.fraction_left());
    for (const progress_area& area : areas_) {
        if (!area.reached) {
            continue;
        }
        dot_.draw_at(area.x, area.y);
        if (area.picture != nullptr) {
            area.picture->draw();
        }
        // The ripple entity is shared, so its look is set before each draw and only the position
        // differs between areas.
        ripple_.alpha_set(look.alpha);
        ripple_.scale_set(look.scale);
        ripple_.draw_at(area.x, area.y);
    }
}
