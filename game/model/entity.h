// The least of the game's entities that the typed properties and the script messages need:
// the kind id and names of `entity`, and the placement, look and click state of `ent_2d`.
// Drawing, loading and the property declarations of each kind come with the entity classes
// themselves.
#pragma once

#include "core/render/color.h"
#include "core/text/string.h"

class var_bind_callback;

// One property declaration: fills a descriptor and hands it with the name to the binder.
void declare_property(var_bind_callback& binder, const char* name, void* member, int type,
                      const char* help, const char* default_text, bool documented = true,
                      bool always_write = false);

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
    virtual void init() {}
    virtual void update() {}
    virtual void draw() {}

    int kind = kKindEntity;
    KS50::TString kind_name = "entity";
    KS50::TString name;
};

class ent_2d : public entity {
public:
    ent_2d() : entity(kKindEnt2d, "ent_2d") {}
    ent_2d(int kind_id, const char* kind_text) : entity(kind_id, kind_text) {}

    void declare_properties(var_bind_callback& binder) override;
    // What a layout table gives: the properties of the 2D entity itself (never a kind's
    // override), then size and position; kinds made from layouts add their own.
    virtual void declare_layout_properties(var_bind_callback& binder);
    void draw() override { draw_at(x, y); }
    virtual void pos_set(float x, float y);
    virtual void size_set(int w, int h);
    // Places the entity so that its scaled upper-left corner lies at (x, y).
    virtual void pos_corner_set(float x, float y);
    // Draws once at (x, y) without moving the entity; the base only remembers the point.
    virtual void draw_at(float x, float y);
    virtual void alpha_set(float a) { alpha = a; }
    virtual void scale_set(float s) { scale_xy_set(s, s); }
    virtual void scale_xy_set(float sx, float sy);
    virtual void rotation_set(float r) { rotation = r; }
    virtual void color_set(int rgb);
    void pos_get(float& x, float& y) const;
    void size_get(int& width, int& height) const;
    float alpha_get() const { return alpha; }
    virtual void set_crop(int x1, int y1, int x2, int y2);
    // Moves the entity so the part left after a crop stays where it was drawn before.
    virtual void crop_calib();
    virtual void click(float, float) {}

    float x = 0;
    float y = 0;
    int width = 0;
    int height = 0;
    float scale_x = 1;
    float scale_y = 1;
    float rotation = 0;
    float alpha = 1;
    int color = 0xffffff;
    // The packed colour as drawing tints take it.
    KS50::TColor color_rgba{1, 1, 1, 1};
    int pointer_id = 1;
    bool clickable = true;
    bool mirror_h = false;
    bool mirror_v = false;
    int crop[4] = {0, 0, 0, 0};
    float drawn_at[2] = {0, 0};
    KS50::TString tooltip;
};
