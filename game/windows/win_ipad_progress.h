// The progress application of the diary device (window type "win_ipad_progress"): a map of the
// game's areas on which every area the player has reached (its place is among the visited
// places) shows a dot under a repeating ripple, its picture when it has one, and two layout
// windows of the application ("ipad_app1_" + area, with "_line" and without). The areas come
// from "areas" in the table "progress_app" of "ipad", each an array: dot x, dot y, place,
// picture file (empty: none), picture x, picture y. Which areas are reached is settled once,
// when the diary opens.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/countdown.h"
#include "game/model/ent_texture_somnar.h"
#include "game/windows/win_ipad_app.h"

namespace KS50 {
class TLuaTable;
}

// How the ripple looks with `fraction_left` of its run to go: it starts opaque at its own size
// and grows to three times that size while it fades out.
struct ripple_look {
    float alpha;
    float scale;
};
ripple_look ripple_at(float fraction_left);

struct progress_area {
    float x = 0;
    float y = 0;
    KS50::TString name;
    bool reached = false;
    KS50::TString place;
    std::unique_ptr<ent_texture_somnar> picture;
};

class win_ipad_progress : public win_class<win_ipad_progress, win_ipad_app> {
public:
    static constexpr const char* kTypeName = "win_ipad_progress";
    static constexpr const char* kClassName = "win_ipad_progress";
    static constexpr const char* kSettings = "progress_app";
    static constexpr const char* kAreas = "areas";
    static constexpr const char* kLayoutPrefix = "ipad_app1_";
    static constexpr const char* kLineSuffix = "_line";

    win_ipad_progress();
    ~win_ipad_progress() override;

    // Reads the dot, the ripple and the areas, shows the layout windows of the reached areas
    // only and starts the ripple; then the base's reading.
    void after_post_children_init() override;
    // The fade, then the reached areas, then the ripple's step.
    void Draw() override;

    // Shows or hides the area's two layout windows; missing ones are left out.
    void lines_show(const KS50::TString& area, bool on);
    void areas_draw();

    const std::vector<progress_area>& areas() const { return areas_; }
    const ent_texture_somnar& ripple() const { return ripple_; }
    const countdown& ripple_timer() const { return ripple_timer_; }

private:
    // The records of the table "areas", in its iteration order.
    void areas_read(const KS50::TLuaTable& table);

    std::vector<progress_area> areas_;
    ent_texture_somnar dot_;
    ent_texture_somnar ripple_;
    countdown ripple_timer_;
};
