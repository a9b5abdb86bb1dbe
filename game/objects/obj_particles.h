// The particle object: a scene object that shows a scripted particle effect at its position.
// The effect emits while the object is active and runs on until its last particle has died;
// activation does not fade it.
#pragma once

#include "core/text/string.h"
#include "game/model/ent_part.h"
#include "game/objects/object.h"

class obj_particles : public object {
public:
    obj_particles() : object(kKindObjParticles, "obj_particles") {}
    ~obj_particles() override;

    // The object's properties, "x" and "y", then "conf_file".
    void declare_properties(var_bind_callback& binder) override;
    // Loads the effect at the object's position, emitting when the object is active.
    void init() override;
    void update() override;
    // The effect draws whether or not the object is visible: its last particles outlive it.
    void draw() override;
    void pos_set(float px, float py) override;
    void alpha_set(float a) override;
    void rotation_set(float r) override;
    void draw_at(float px, float py) override;
    // A small square frame around the position.
    void debug_draw(bool rectangles, bool masks, bool highlighted) override;
    void draw_all() override { draw(); }
    // A change of activity starts or stops the emission.
    void active_set(bool on) override;

    ent_part system;
    KS50::TString conf_file;
};
