// The glyphex puzzle: a frame (the puzzle object, a sprite object) and the part objects it
// names, whose sprites carry polygon outlines. Moving the parts is the scene's business; the
// puzzle only judges the arrangement. While it is shown and unsolved it checks every frame,
// dims each part that overlaps another or lies outside, and the first time every part is
// clear and inside it marks itself solved and runs `on_solve` once.
//
// "Inside" tests only a part's centre against the frame, and the fine overlap test looks for
// b's outline points inside a only (plus edge crossings): a small part wholly inside a larger
// one is found when the larger one is tested first. The collision pass tests both orders of
// two parts whose names contain "part", so the puzzle still sees such nesting.
#pragma once

#include <vector>

#include "core/math/vector.h"
#include "core/text/string.h"
#include "game/model/obj_ref.h"
#include "game/objects/message_kind.h"
#include "game/objects/object.h"

struct glyphex_part_record {
    // Overlaps another record's part in the last collision pass.
    bool colliding = false;
    // Not owned: the scene owns its objects.
    ent_2d* part = nullptr;
    // The part's name contains "part": only such records start a collision search.
    bool is_part = false;
};

class obj_glyphex : public obj_sprite {
public:
    // The text a part's entity name must contain to start a collision search.
    static constexpr const char* kPartMarker = "part";

    obj_glyphex() : obj_sprite(kKindObjGlyphex, "obj_glyphex") {}
    ~obj_glyphex() override;

    void declare_properties(var_bind_callback& binder) override;
    // The sprite object's init, then one record per part name found in the object's scene, in
    // the order of `part_objects`. A name not found is left out and logged once.
    void init() override;
    // The object's step, then the check while the puzzle is shown.
    void update() override;
    void draw() override { obj_sprite::draw(); }

    // The answer of "is_colliding?": true for a name no record carries, for a part flagged in
    // the last collision pass and for a part whose centre lies outside the frame.
    bool shape_colliding(const KS50::TString& part_name);
    // The per-frame check; the only place that sets `solved` and runs `on_solve`.
    void solve_check();
    // Whether part a overlaps part b: a coarse test of centres and rotated rectangles, then
    // b's outline points inside a or the two outlines crossing.
    bool parts_collide(ent_2d* a, ent_2d* b);

    const std::vector<glyphex_part_record>& records() const { return records_; }

    obj_list_ref part_objects;
    float colliding_alpha = 0;
    bool solved = false;
    std::unique_ptr<KS50::TLuaFunction> on_solve;

private:
    // The axis-aligned box around a point list: edges of two lists whose boxes are apart
    // cannot cross, so most pairs skip the crossing test.
    struct box {
        float left = 0, top = 0, right = -1, bottom = -1;
        void wrap(const std::vector<KS50::TVec2>& points);
        bool meets(const box& other) const;
    };
    // A part's screen geometry, read once per pass: its rotated rectangle and its outline.
    struct part_shape {
        std::vector<KS50::TVec2> rect;
        std::vector<KS50::TVec2> outline;
        box rect_box;
        box outline_box;
    };
    static void shape_read(ent_2d* part, part_shape& shape);
    static bool shapes_collide(ent_2d* a, const part_shape& shape_a, ent_2d* b,
                               const part_shape& shape_b);
    // Flags and dims the colliding records; answers how many are flagged.
    int collision_pass();
    // Dims the parts whose centre lies outside the frame; answers how many lie inside.
    int inside_pass();
    bool centre_inside(ent_2d* part);

    std::vector<glyphex_part_record> records_;
    // One per record, kept from pass to pass.
    std::vector<part_shape> shapes_;
};

// A part of the puzzle: a plain sprite object whose own kind lets scripts address it.
class obj_glyphex_part : public obj_sprite {
public:
    obj_glyphex_part() : obj_sprite(kKindObjGlyphexPart, "obj_glyphex_part") {}
    ~obj_glyphex_part() override;
};

// "is_colliding?": whether the named part of the target puzzle is dimmed.
class msg_is_colliding : public message_kind<obj_glyphex> {
public:
    msg_is_colliding();
    KS50::TString shape;
    bool reply = false;
    void run(obj_glyphex& target) override { reply = target.shape_colliding(shape); }
};
