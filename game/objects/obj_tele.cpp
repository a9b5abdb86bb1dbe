#include "game/objects/obj_tele.h"

#include <cmath>
#include <cstddef>
#include <memory>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "game/flow/board.h"
#include "game/flow/cursor_manager.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "game/model/random_helpers.h"
#include "game/model/screen_metrics.h"
#include "game/model/var_bind.h"
#include "game/objects/puzzle_config.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "telescope";
// More filling stars than this are a configuration's mistake, not a sky.
constexpr int kMaxFillingStars = 100000;
// Draws of a filling star's place before it is left out: a crowded range ends.
constexpr int kFillingDraws = 16;

float number_at(const KS50::TLuaTable& table, int index, const char* use) {
    return KS50::ScriptFloat(table.GetNumberAt(index, 0), 0.0f, use);
}

}  // namespace

obj_tele::~obj_tele() = default;

void obj_tele::declare_properties(var_bind_callback& binder) {
    object::declare_properties(binder);
    declare_property(binder, "stars", &stars, kVarString,
                     "Configuration file of telescope's stars.", "");
    declare_property(binder, "star", &star, kVarString, "Graphic file for the stars", "star.png");
    declare_property(binder, "area_x1", &area_x1, kVarFloat, "Up left corner X.", "0");
    declare_property(binder, "area_y1", &area_y1, kVarFloat, "Up left corner Y.", "0");
    declare_property(binder, "area_x2", &area_x2, kVarFloat, "Bottom right corner X.", "1024");
    declare_property(binder, "area_y2", &area_y2, kVarFloat, "Bottom right corner Y.", "768");
    declare_property(binder, "cur_cons_name", &cur_cons_name, kVarString, "Current constellation.",
                     "");
    // Saved with the scene: a resumed game finds the peephole where it rested on a match.
    declare_property(binder, "view_x", &view_x, kVarFloat,
                     "Peephole's centre X; below 0, the screen's centre.", "-1");
    declare_property(binder, "view_y", &view_y, kVarFloat,
                     "Peephole's centre Y; below 0, the screen's centre.", "-1");
    declare_property(binder, "following", &following, kVarBool,
                     "Whether the peephole follows the pointer.", "true");
}

float obj_tele::random_scale() const {
    return random_between(scale_max, scale_min);
}

void obj_tele::stars_load() {
    KS50::TScript* script = object_script(*this);
    if (!puzzle_config_run(
            script, stars,
            {"rand_scale_min", "rand_scale_max", "alpha_min", "alpha_max", "alpha_time",
             "stars_conf", "hide_cursor_area", "filling_stars", "stars_x_min", "stars_x_max",
             "stars_y_min", "tolerance_x", "tolerance_y", "peephole_default", "peephole_radius"},
            kChannel)) {
        return;
    }
    const auto number = [script](const char* key) {
        return KS50::ScriptFloat(script->GetGlobalNumber(key), 0.0f, key);
    };
    scale_min = number("rand_scale_min");
    scale_max = number("rand_scale_max");
    alpha_min = number("alpha_min");
    alpha_max = number("alpha_max");
    alpha_time = number("alpha_time");

    if (std::unique_ptr<KS50::TLuaTable> entries = script->GetGlobalTable("stars_conf")) {
        for (int i = 1;; ++i) {
            std::unique_ptr<KS50::TLuaTable> entry = entries->GetTableAt(i);
            if (!entry) {
                break;
            }
            tele_constellation made;
            made.name = entry->GetString("name", "");
            made.peephole_scale =
                KS50::ScriptFloat(entry->GetNumber("peephole_scale", 1.0), 1.0f, "peephole_scale");
            std::vector<tele_star> own;
            if (std::unique_ptr<KS50::TLuaTable> points = entry->GetTable("stars")) {
                for (int j = 1;; ++j) {
                    std::unique_ptr<KS50::TLuaTable> point = points->GetTableAt(j);
                    if (!point) {
                        break;
                    }
                    own.push_back({number_at(*point, 1, "star x"), number_at(*point, 2, "star y"),
                                   random_scale()});
                }
            }
            // Without stars it has no centre and would match anywhere at once.
            if (own.empty()) {
                game_log(kChannel, "%s: constellation \"%s\" has no stars; left out", stars.CStr(),
                         made.name.CStr());
                continue;
            }
            for (const tele_star& s : own) {
                made.stars.push_back(static_cast<int>(sky.size()));
                sky.push_back(s);
                made.centre_x += s.x;
                made.centre_y += s.y;
            }
            made.centre_x /= static_cast<float>(own.size());
            made.centre_y /= static_cast<float>(own.size());
            // The first of two equal names keeps it; the stars of both are in the sky.
            constellations.emplace(made.name, std::move(made));
        }
    }
    if (std::unique_ptr<KS50::TLuaTable> area = script->GetGlobalTable("hide_cursor_area")) {
        for (int i = 1;; ++i) {
            std::unique_ptr<KS50::TLuaTable> point = area->GetTableAt(i);
            if (!point) {
                break;
            }
            hide_area.emplace_back(number_at(*point, 1, "hide x"), number_at(*point, 2, "hide y"));
        }
    }
    tolerance_x = config_int(*script, "tolerance_x");
    tolerance_y = config_int(*script, "tolerance_y");
    const int filling = KS50::ScriptInt(script->GetGlobalNumber("filling_stars"), 0,
                                        kMaxFillingStars, 0, "filling_stars");
    const int x_min = config_int(*script, "stars_x_min");
    const int x_max = config_int(*script, "stars_x_max");
    const int y_min = config_int(*script, "stars_y_min");
    // There is no key of its own for the y maximum: the x maximum serves both.
    const int y_max = x_max;
    const long long x_span = static_cast<long long>(x_max) - x_min;
    const long long y_span = static_cast<long long>(y_max) - y_min;
    if (filling > 0 && (x_span <= 0 || y_span <= 0 || x_span > INT32_MAX || y_span > INT32_MAX)) {
        game_log(kChannel, "%s: no room for filling stars (x %d to %d, y %d to %d); none added",
                 stars.CStr(), x_min, x_max, y_min, y_max);
    } else {
        // A filling star that pairs with a constellation's star, wherever within the tolerance
        // the view comes to rest, would make that constellation impossible to match for the
        // whole visit: such a place is drawn again, and a star that finds no clear place in a
        // few draws is left out.
        const std::size_t own_stars = sky.size();
        const auto clear = [this, own_stars](float fx, float fy) {
            for (std::size_t i = 0; i < own_stars; ++i) {
                if (std::fabs(fx - sky[i].x) <= 2.0f * static_cast<float>(tolerance_x) &&
                    std::fabs(fy - sky[i].y) <= 2.0f * static_cast<float>(tolerance_y)) {
                    return false;
                }
            }
            return true;
        };
        for (int i = 0; i < filling; ++i) {
            for (int draw = 0; draw < kFillingDraws; ++draw) {
                const float fx = static_cast<float>(x_min + random_below(static_cast<int>(x_span)));
                const float fy = static_cast<float>(y_min + random_below(static_cast<int>(y_span)));
                if (clear(fx, fy)) {
                    sky.push_back({fx, fy, random_scale()});
                    break;
                }
            }
        }
    }
    peephole.load_image(script->GetGlobalString("peephole_default"));
    peephole_radius = config_int(*script, "peephole_radius");
}

void obj_tele::init() {
    object::init();
    sky.clear();
    constellations.clear();
    hide_area.clear();
    if (stars.IsNotEmpty()) {
        stars_load();
    }
    twinkle_time = 0;
    mask_quarter.load_image(mask_file);
    mask_quarter.scale_set(kMaskScale);
    // A view kept in the saved game comes back, with whether it still follows the pointer.
    const bool kept = std::isfinite(view_x) && std::isfinite(view_y) && view_x >= 0 &&
                      view_y >= 0;
    const screen_point centre = screen_center();
    view_set(kept ? view_x : centre.x, kept ? view_y : centre.y);
    star_image.load_image(star);
    matching = false;
    follow_mouse_set(!kept || following);
    current_ = nullptr;
    if (cur_cons_name.IsNotEmpty()) {
        constellation_set(cur_cons_name);
    }
}

void obj_tele::view_set(float vx, float vy) {
    view_x = vx;
    view_y = vy;
    mask_quarter.pos_set(vx, vy);
    peephole.pos_set(vx, vy);
}

void obj_tele::constellation_set(const TString& constellation) {
    const auto found = constellations.find(constellation);
    if (found == constellations.end()) {
        current_ = nullptr;
        cur_cons_name = TString();
        peephole.scale_set(1);
        return;
    }
    current_ = &found->second;
    cur_cons_name = constellation;
    peephole.scale_set(current_->peephole_scale);
}

bool obj_tele::scene_shown() const {
    // Outside a board's scene (a telescope on its own) there is no other scene to be shown.
    if (owner_board == nullptr || scene_record == nullptr) {
        return true;
    }
    // A scene being loaded is the board's current one while its objects start, whichever scene
    // the level then shows; and once a change is asked for, the scene is on its way out behind
    // the curtain, whose state has chosen the pointer.
    return owner_board->current_scene_get() == scene_record && !owner_board->pers.loading &&
           !owner_board->flags.scene_change_pending;
}

void obj_tele::pointer_hide() {
    cursor_manager& cursor = cursor_manager::get();
    cursor.set_cursor_by_name(kHiddenPointer);
    // Without an "invisible" picture the id is 0, which leaves the system pointer as it was.
    if (!cursor.has_pointer()) {
        cursor.system_pointer_hide();
    }
    pointer_hidden = true;
}

void obj_tele::pointer_show() {
    cursor_manager& cursor = cursor_manager::get();
    cursor.set_cursor(cursor_manager::kSystemPointer);
    // At once: an entity that asks for no pointer (the dome's sky) would take it back before
    // the frame's pointer update applied it.
    cursor.apply();
    pointer_hidden = false;
}

void obj_tele::pointer_keep_shown() {
    // Nothing else shows a pointer here: the scene was entered with the telescope already
    // built, or an entity under the pointer asked for none.
    if (scene_shown() && cursor_manager::get().current() == cursor_manager::kNoPointer) {
        pointer_show();
    }
}

void obj_tele::follow_mouse_set(bool follow) {
    following = follow;
    // The pointer belongs to the scene on show: a telescope in another loaded scene of the
    // level (built with the level, or told by a script) leaves it alone.
    if (!scene_shown()) {
        pointer_hidden = false;
        return;
    }
    if (follow) {
        pointer_hide();
    } else {
        pointer_show();
    }
}

bool obj_tele::in_hide_area(float px, float py) const {
    const size_t count = hide_area.size();
    if (count < 3) {
        return false;
    }
    bool inside = false;
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        const KS50::TVec2& a = hide_area[i];
        const KS50::TVec2& b = hide_area[j];
        if ((py >= a.y) != (py >= b.y) && px < a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y)) {
            inside = !inside;
        }
    }
    return inside;
}

void obj_tele::update() {
    if (!following) {
        pointer_keep_shown();
        return;
    }
    // Another hand chose the pointer since it was hidden (the scene was left and entered again,
    // a pause screen came and went): it is no longer this telescope's to show.
    const cursor_manager& cursor = cursor_manager::get();
    if (pointer_hidden && cursor.current() != cursor.id_of(kHiddenPointer)) {
        pointer_hidden = false;
    }
    const bool own_pointer = scene_shown();
    const mouse_state& pointer = mouse_state::get();
    if (!in_hide_area(pointer.x, pointer.y)) {
        if (pointer_hidden && own_pointer) {
            pointer_show();
        }
        pointer_keep_shown();
        return;
    }
    if (!pointer_hidden && own_pointer) {
        pointer_hide();
    }
    const float r = static_cast<float>(peephole_radius) *
                    (current_ != nullptr ? current_->peephole_scale : 1.0f);
    float vx = view_x;
    float vy = view_y;
    if (area_x1 <= pointer.x - r && pointer.x + r <= area_x2) {
        vx = pointer.x;
    }
    if (area_y1 <= pointer.y - r && pointer.y + r <= area_y2) {
        vy = pointer.y;
    }
    view_set(vx, vy);
}

void obj_tele::draw() {
    object::draw();
    if (visible) {
        twinkle_pass();
        match_pass();
    }
    mask_draw();
}

void obj_tele::twinkle_pass() {
    twinkle_time += game_frame_time();
    if (twinkle_time > alpha_time) {
        twinkle_time = 0;
    }
    const float t = twinkle_time;
    const float d = alpha_time;
    // The fall is by seconds, not by the cycle's length: only a 2-second cycle is symmetric.
    const float twinkle = t < d / 2 ? alpha_min + (alpha_max - alpha_min) * 2 * t / d
                                    : alpha_max - (alpha_max - alpha_min) * (t - d / 2);
    star_image.alpha_set(twinkle);
    for (const tele_star& s : sky) {
        star_image.scale_set(s.scale);
        star_image.draw_at(s.x, s.y);
    }
}

void obj_tele::match_pass() {
    if (current_ == nullptr) {
        matching = false;
        return;
    }
    const tele_constellation& c = *current_;
    star_image.alpha_set(1);
    for (int index : c.stars) {
        const tele_star& s = sky[static_cast<size_t>(index)];
        star_image.draw_at(view_x + s.x - c.centre_x, view_y + s.y - c.centre_y);
    }
    star_image.scale_set(kMatchScale);
    star_image.color_set(kMatchColour);
    const float tx = static_cast<float>(tolerance_x);
    const float ty = static_cast<float>(tolerance_y);
    size_t pairs = 0;
    for (const tele_star& s : sky) {
        for (int index : c.stars) {
            const tele_star& own = sky[static_cast<size_t>(index)];
            const float px = view_x + own.x - c.centre_x;
            const float py = view_y + own.y - c.centre_y;
            if (s.x - tx <= px && px <= s.x + tx && s.y - ty <= py && py <= s.y + ty) {
                star_image.draw_at(px, py);
                ++pairs;
            }
        }
    }
    matching = pairs == c.stars.size();
    star_image.scale_set(1);
    star_image.color_set(0xffffff);
    if (matching && following) {
        view_set(c.centre_x, c.centre_y);
        follow_mouse_set(false);
    }
}

void obj_tele::mask_draw() {
    float px = 0, py = 0;
    peephole.pos_get(px, py);
    int qw = 0, qh = 0;
    mask_quarter.size_get(qw, qh);
    const float sw = kMaskScale * static_cast<float>(qw);
    const float sh = kMaskScale * static_cast<float>(qh);
    // Four quarters around the hole, mirrored into place; the pixel nudges close the seams.
    const struct {
        float cx, cy;
        bool flip_h, flip_v;
    } quarters[] = {
        {px + 2 - sw, py + 2 - sh, false, false},
        {px - 1, py + 1 - sh, true, false},
        {px - 2, py - 2, true, true},
        {px + 1 - sw, py - 1, false, true},
    };
    for (const auto& q : quarters) {
        mask_quarter.pos_corner_set(q.cx, q.cy);
        mask_quarter.mirror_h = q.flip_h;
        mask_quarter.mirror_v = q.flip_v;
        mask_quarter.draw();
    }
    mask_quarter.mirror_h = false;
    mask_quarter.mirror_v = false;
    peephole.draw();
}

msg_follow_mouse::msg_follow_mouse()
    : message_kind("follow_mouse", kKindObjTele,
                   "Sets if the telescope must follow the mouse position.") {
    declare({{"follow", kVarBool, &follow}});
}

msg_constellation_set::msg_constellation_set()
    : message_kind("constellation_set", kKindObjTele,
                   "Sets the current constellation for a telescope object.") {
    declare({{"name", kVarString, &name}});
}

msg_matching::msg_matching()
    : message_kind("matching?", kKindObjTele,
                   "Return if the current constellation is matching with the stars.") {
    declare({{"reply", kVarBool, &reply}});
}

msg_constellation::msg_constellation()
    : message_kind("constellation?", kKindObjTele,
                   "Returns the name of the constellation the telescope looks for.") {
    declare({{"reply", kVarString, &reply}});
}
