// The telescope puzzle: a night sky of twinkling stars (those of several named constellations
// and some random filling stars) seen through a round peephole that follows the pointer
// inside a sky area, the rest of the screen under a dark mask. The scene's script names the
// constellation to look for; its pattern is drawn at the peephole's centre and every pattern
// star near a sky star lights up. When the pairs equal the pattern's stars the constellation
// matches: while following, the view snaps to it, stops following and gives the pointer back.
//
// The match counts pairs, not stars: a further sky star inside a pattern star's tolerance box
// adds a pair and breaks the match, so the configuration must keep other stars out of them.
#pragma once

#include <map>
#include <vector>

#include "core/math/vector.h"
#include "core/text/string.h"
#include "game/model/ent_texture.h"
#include "game/objects/message_kind.h"
#include "game/objects/object.h"

struct tele_star {
    float x = 0;
    float y = 0;
    float scale = 1;
};

struct tele_constellation {
    KS50::TString name;
    // Indexes into the sky, which holds the stars.
    std::vector<int> stars;
    float centre_x = 0;
    float centre_y = 0;
    float peephole_scale = 1;
};

class obj_tele : public object {
public:
    static constexpr const char* kMaskQuarter = "scenes/ce_telescope/quarter_hole.png";
    static constexpr float kMaskScale = 7.6f;
    static constexpr const char* kHiddenPointer = "invisible";
    static constexpr float kMatchScale = 1.5f;
    static constexpr int kMatchColour = 0xFFE361;

    obj_tele() : object(kKindObjTele, "obj_teles") {}
    ~obj_tele() override;

    // The object's properties, then the sky's.
    void declare_properties(var_bind_callback& binder) override;
    // Builds the sky (random filling stars and star sizes), centres the view and starts
    // following, or takes back the view and following kept in a saved game, and restores the
    // saved constellation. The pointer is the telescope's to hide only while its own scene is
    // the one shown: built while its level loads (its scene then the board's current one, shown
    // or not), it leaves the pointer alone until its scene comes up.
    void init() override;
    // While following: the view takes the pointer where the peephole stays inside the sky
    // area, axis by axis; the pointer hides inside the hide area only, the system pointer
    // too, and hides again after another hand showed it (a scene change, a pause screen).
    // Outside the hide area, and when not following, the pointer shows: where nothing else
    // selected one, the system pointer, and an entity hovered then selects its own.
    // Once a scene change is asked for, the pointer is the curtain's: left by a click inside
    // the hide area, the scene does not hide it again on its way out.
    void update() override;
    // The twinkling sky and the match while shown; the mask and the peephole always.
    void draw() override;

    // An unknown name leaves no constellation and the peephole at its own size.
    void constellation_set(const KS50::TString& constellation);
    void follow_mouse_set(bool follow);
    // Even-odd over the hide area's edges; fewer than three points hold nothing.
    bool in_hide_area(float px, float py) const;
    const tele_constellation* current() const { return current_; }

    KS50::TString stars;
    KS50::TString star = "star.png";
    float area_x1 = 0;
    float area_y1 = 0;
    float area_x2 = 1024;
    float area_y2 = 768;
    KS50::TString cur_cons_name;
    // The picture of a quarter of the mask; a test may point it elsewhere before `init`.
    KS50::TString mask_file = kMaskQuarter;

    std::vector<tele_star> sky;
    std::map<KS50::TString, tele_constellation> constellations;
    std::vector<KS50::TVec2> hide_area;
    ent_texture star_image;
    ent_texture peephole;
    ent_texture mask_quarter;
    // Below 0 until a view is set: none kept.
    float view_x = -1;
    float view_y = -1;
    int peephole_radius = 0;
    int tolerance_x = 0;
    int tolerance_y = 0;
    float scale_min = 0;
    float scale_max = 0;
    float alpha_min = 0;
    float alpha_max = 0;
    float alpha_time = 0;
    float twinkle_time = 0;
    bool matching = false;
    bool following = true;
    bool pointer_hidden = false;

private:
    void stars_load();
    // Whether the telescope's scene is the one on show (not loading, not being left): only
    // then is the pointer its to hide or show.
    bool scene_shown() const;
    void pointer_hide();
    void pointer_show();
    // Outside the hide area and once following ends, the pointer shows: while the scene is on
    // show and no pointer is selected, the system pointer is.
    void pointer_keep_shown();
    float random_scale() const;
    void view_set(float vx, float vy);
    void twinkle_pass();
    void match_pass();
    void mask_draw();

    const tele_constellation* current_ = nullptr;
};

// "follow_mouse": whether the target telescope's view follows the pointer.
class msg_follow_mouse : public message_kind<obj_tele> {
public:
    msg_follow_mouse();
    bool follow = false;
    void run(obj_tele& target) override { target.follow_mouse_set(follow); }
};

// "constellation_set": the constellation the target telescope looks for.
class msg_constellation_set : public message_kind<obj_tele> {
public:
    msg_constellation_set();
    KS50::TString name;
    void run(obj_tele& target) override { target.constellation_set(name); }
};

// "matching?": whether the target telescope's constellation matched at its last draw.
class msg_matching : public message_kind<obj_tele> {
public:
    msg_matching();
    bool reply = false;
    void run(obj_tele& target) override { reply = target.matching; }
};

// "constellation?": the constellation the target telescope looks for, so that a scene can tell
// whose match "matching?" reports.
class msg_constellation : public message_kind<obj_tele> {
public:
    msg_constellation();
    KS50::TString reply;
    void run(obj_tele& target) override { reply = target.cur_cons_name; }
};
