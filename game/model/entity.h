// The two roots of the game's entities: `entity` (kind, names, the per-frame steps) and the 2D
// entity `ent_2d`, placed by its centre, scaled and rotated about it, hit-tested through that
// rotated and scaled rectangle, and notified by the window's entity container when the pointer
// is over it, leaves it or clicks it. The drag operations are the contract with the drag
// controller. Every other kind overrides these operations.
#pragma once

#include "core/math/matrix.h"
#include "core/render/color.h"
#include "core/text/string.h"

class var_bind_callback;

// One property declaration: fills a descriptor and hands it with the name to the binder.
void declare_property(var_bind_callback& binder, const char* name, void* member, int type,
                      const char* help, const char* default_text, bool documented = true,
                      bool always_write = false);
// An integer property held to [low, high] as it is read: a count that allocates or loops, or a
// size, from a scene entry or a saved game.
void declare_int_property(var_bind_callback& binder, const char* name, int* member, int low,
                          int high, const char* help, const char* default_text);
// A packed colour (0xRRGGBB, or with an alpha byte in front): its bits kept, whatever its sign.
void declare_color_property(var_bind_callback& binder, const char* name, int* member,
                            const char* help, const char* default_text);

// Kind ids: each entity class sets its own in its constructor; message realms use the same
// numbers.
enum entity_kind {
    kKindEntity = 1,
    kKindEnt2d = 2,
    kKindEntCollection = 3,
    kKindEntAnimation = 4,
    kKindEntText = 5,
    kKindEntTextTeletype = 6,
    kKindEntTexture = 7,
    kKindButton = 8,
    kKindEntScene = 9,
    kKindObject = 10,
    kKindObjAnimation = 11,
    kKindObjParticles = 12,
    kKindObjPresentation = 13,
    kKindObjSprite = 14,
    kKindObjBreak = 15,
    kKindObjStory = 16,
    kKindObjSpeaker = 17,
    kKindObjDraggable = 18,
    kKindObjGrid = 19,
    kKindObjDoor = 20,
    kKindObjItem = 21,
    kKindObjText = 22,
    kKindObjGet = 23,
    kKindObjSwitch = 24,
    kKindObjUsable = 25,
    kKindObjButton = 26,
    // The puzzle kinds; 29, 30, 31 and 36 belong to no class but keep their parent entries.
    kKindObjCoded = 32,
    kKindObjMap = 34,
    kKindObjJigsaw = 35,
    kKindObjTele = 37,
    kKindObjGlyphex = 38,
    kKindObjGlyphexPart = 39,
    kKindObjUnconnect = 40,
};

class entity {
public:
    entity() = default;
    entity(int kind_id, const char* kind_text) : kind(kind_id), kind_name(kind_text) {}
    virtual ~entity() = default;
    entity(const entity&) = delete;
    entity& operator=(const entity&) = delete;

    // Declares the script-visible properties; an override declares its base's first.
    virtual void declare_properties(var_bind_callback& binder);
    // Once, after the properties were read.
    virtual void init() {}
    virtual bool hit_test(float, float) { return false; }
    virtual void update() {}
    virtual void draw() {}
    // Whether a name lookup in the scene context (a scene record) means this entity. An entity
    // that belongs to no scene answers to its name from every scene; scene objects narrow it.
    virtual bool matches(const void* /*context*/, const KS50::TString& object_name) const {
        return name == object_name;
    }

    int kind = kKindEntity;
    KS50::TString kind_name = "entity";
    KS50::TString name;
    // What the entity stands for beside its kind: "obj" for scene objects, "item" for inventory
    // items; drop handling tells them apart by it.
    KS50::TString type_tag;
};

class ent_2d;

// What an entity calls when it is clicked, for owners that are not entities themselves
// (buttons of the inventory, hint and skip). Not owned by the entity.
class ent_2d_generic_on_click {
public:
    virtual ~ent_2d_generic_on_click() = default;
    virtual void on_click(float x, float y) = 0;
};

class ent_2d : public entity {
public:
    ent_2d() : entity(kKindEnt2d, "entity_2d") {}
    ent_2d(int kind_id, const char* kind_text) : entity(kind_id, kind_text) {}
    ~ent_2d() override = default;

    void declare_properties(var_bind_callback& binder) override;
    // The rotated and scaled rectangle of the entity's size around its position; false while
    // the hit block is set (a dragged entity must not find itself under the pointer).
    bool hit_test(float px, float py) override;
    void draw() override { draw_at(x, y); }
    virtual void pos_set(float px, float py);
    virtual void size_set(int w, int h);
    // Places the entity so that its scaled upper-left corner lies at (x, y).
    virtual void pos_corner_set(float cx, float cy);
    virtual void alpha_set(float a) { alpha = a; }
    virtual void scale_xy_set(float sx, float sy);
    virtual void scale_set(float s) { scale_xy_set(s, s); }
    virtual void rotation_set(float r) { rotation = r; }
    // 0xRRGGBB; each channel is divided by 256, so full white tints at 255/256.
    virtual void color_set(int rgb);
    // The plain rectangle; kinds with an exact shape keep answering it here.
    virtual bool hit_test_bounds(float px, float py) { return hit_test(px, py); }
    // What a layout table gives: the properties of the 2D entity itself (never a kind's
    // override), then size and position; kinds made from layouts add their own.
    virtual void declare_layout_properties(var_bind_callback& binder);
    // Draws once at (x, y) without moving the entity.
    virtual void draw_at(float, float) {}
    // Every frame while the pointer is over the entity, not only when it arrives.
    virtual void mouse_over() {}
    virtual void mouse_out() {}
    virtual void pos_get(float& px, float& py) const;
    virtual void size_get(int& w, int& h) const;
    virtual float alpha_get() const { return alpha; }
    virtual void scale_get(float& sx, float& sy) const;
    virtual void set_crop(int, int, int, int) {}
    // Moves the entity so the part left after a crop stays where it was drawn before.
    virtual void crop_calib() {}
    // The entity to drag when a drag starts on this one (at a point relative to its
    // position), and its offset from the pointer; null refuses. The base drags itself and
    // leaves the offset as it was.
    virtual ent_2d* drag_begin(float, float, float&, float&) { return this; }
    // Whether this entity takes the dropped one (at a point relative to its position).
    virtual bool drag_end(ent_2d*, float, float) { return false; }
    // The drag that began on this entity is over: accepted or not, dropped on another entity
    // than this one or not.
    virtual void drag_end_return(ent_2d*, bool, bool) {}
    // The drag that began on this entity was cancelled.
    virtual void drag_leave(ent_2d*) {}
    // The point is relative to the entity's centre.
    virtual void click(float px, float py);
    virtual KS50::TString tooltip_get() { return tooltip; }

    // Whether the point lies inside the frame a holder shows the entity through; true when
    // no holder clips it.
    bool pointer_reaches(float px, float py) const {
        return !pointer_frame.set || (px >= pointer_frame.left && px < pointer_frame.right &&
                                      py >= pointer_frame.top && py < pointer_frame.bottom);
    }
    int color_get() const { return color; }
    void corner_get(float& cx, float& cy) const;
    // Maps the point through the entity's rotation and scale about its position (their
    // inverse with `inverse`); a zero scale collapses every point onto the centre.
    void transform_point(float& px, float& py, bool inverse) const;
    // "tooltip"; the layout loader declares it after the layout properties.
    void declare_tooltip(var_bind_callback& binder);

    float x = 0;
    float y = 0;
    int width = 0;
    int height = 0;
    // The drawing tint the packed colour gives.
    KS50::TColor color_rgba{1, 1, 1, 1};
    int color = 0xffffff;
    float alpha = 1;
    float scale_x = 1;
    float scale_y = 1;
    float rotation = 0;
    bool hit_block = false;
    // Takes part in the entity container's pointer pick.
    bool clickable = false;
    bool mirror_h = false;
    bool mirror_v = false;
    KS50::TString tooltip;
    int pointer_id = 1;
    ent_2d_generic_on_click* click_handler = nullptr;
    // Set by a holder that shows the entity only through a frame (the travel map's linked
    // objects), in the pointer's space: outside it the entity is out of sight, and the pointer
    // there (a hover, a click, a drop, a drag's start) is not its.
    struct clip_frame {
        bool set = false;
        float left = 0;
        float top = 0;
        float right = 0;
        float bottom = 0;
    };
    clip_frame pointer_frame;

private:
    // The rotation matrix of `rotation`, kept so that a pick over thousands of turned
    // entities does not take a sine and a cosine of each every frame.
    const KS50::TMat3& rotation_matrix_of(float angle) const;
    mutable float turned_by_ = 0;
    mutable KS50::TMat3 turn_;
};
