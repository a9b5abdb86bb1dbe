// The particle entity: a scripted particle effect placed in the scene. It lends the effect two
// values of its own as functions the effect's programs read: "dLocus", where the entity is (or
// was last drawn), and "dUp", the direction its rotation points up; so an effect emits at the
// entity and along its direction without knowing the entity.
#pragma once

#include "core/math/vector.h"
#include "core/particles/particle_nodes.h"
#include "core/particles/particle_system.h"
#include "core/text/string.h"
#include "game/model/entity.h"

// A two-component value that the owner keeps current and programs read.
template <class Derived>
class ent_part_vector : public KS50::TParticleNode<Derived> {
public:
    explicit ent_part_vector(KS50::TVec2 start) : value(start) {}
    uint8_t GetResultSize(uint8_t, const uint8_t*) override { return 2; }
    bool Evaluate(KS50::TParticleView&, KS50::TParticleEvalContext& context) override {
        const float floats[2] = {value.x, value.y};
        return context.Push(floats, 2);
    }

    KS50::TVec2 value;
};

class locus final : public ent_part_vector<locus> {
public:
    static constexpr const char* kClassName = "locus";
    locus() : ent_part_vector(KS50::TVec2(0, 0)) {}
};

class up final : public ent_part_vector<up> {
public:
    static constexpr const char* kClassName = "up";
    up() : ent_part_vector(KS50::TVec2(0, -1.0f)) {}
};

class ent_part : public ent_2d {
public:
    // The script globals under which the effect finds the entity's values.
    static constexpr const char* kLocusName = "dLocus";
    static constexpr const char* kUpName = "dUp";

    ent_part() = default;

    // Lends the effect the entity's values and runs its script file; the effect then waits
    // for active_set or its own spawning. False, with a log line, when the name is no ".lua"
    // file's or the file is missing; false when it fails to compile.
    bool load(const KS50::TString& file);
    // Tells the effect's script to emit ("gActive") or to stop emitting.
    void active_set(bool flag);

    void update() override;
    void pos_set(float px, float py) override;
    void alpha_set(float a) override;
    void rotation_set(float r) override;
    void draw_at(float px, float py) override;
    // The 2D entity's layout properties, then "system": a new file name loads its script
    // (binding the same name again, as every saved-state pass does, loads nothing).
    void declare_layout_properties(var_bind_callback& binder) override;

    // The system reads these through raw pointers: they are declared before it, so they are
    // destroyed after it.
    locus locus_value;
    up up_value;
    KS50::TLuaParticleSystem system;
    bool active = false;
    KS50::TString system_file;

private:
    bool lent_ = false;
    // The file whose script runs now.
    KS50::TString loaded_file_;
};
