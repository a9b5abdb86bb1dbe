#include "game/model/ent_part.h"

#include <cmath>

#include "core/files/file_index.h"
#include "core/script/script.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/var_bind.h"

namespace {

constexpr const char* kChannel = "particles";
constexpr const char* kScriptSuffix = ".lua";

}  // namespace

bool ent_part::load(const KS50::TString& file) {
    active = false;
    // The system keeps its member list across scripts: lending twice would list them twice.
    if (!lent_) {
        system.AddMember(kLocusName, &locus_value);
        system.AddMember(kUpName, &up_value);
        lent_ = true;
    }
    system_file = file;
    loaded_file_ = file;
    // The particle system runs a text without ".lua" as Lua code: a name from a scene or a
    // saved game is only ever a file's name, and one that names no file leaves the effect
    // empty.
    if (file.Find(kScriptSuffix) < 0 || !KS50::FileExists(file)) {
        game_log(kChannel, "No particle system file %s", file.CStr());
        return false;
    }
    const bool loaded = system.LoadScript(file);
    locus_value.value = KS50::TVec2(x, y);
    return loaded;
}

void ent_part::active_set(bool flag) {
    system.GetScript()->DoLuaString(flag ? "gActive = true;" : "gActive = false;");
    active = flag;
}

void ent_part::update() {
    // A stopped effect still runs until its last particle has died.
    if (active || system.GetParticleCount() > 0) {
        system.Update(static_cast<int>(std::lround(game_frame_time() * 1000.0f)));
    }
}

void ent_part::pos_set(float px, float py) {
    ent_2d::pos_set(px, py);
    locus_value.value = KS50::TVec2(px, py);
}

void ent_part::alpha_set(float a) {
    ent_2d::alpha_set(a);
    system.SetAlpha(a);
}

void ent_part::rotation_set(float r) {
    ent_2d::rotation_set(r);
    up_value.value = KS50::TVec2(std::cos(r), -std::sin(r));
}

void ent_part::draw_at(float px, float py) {
    if (!active && system.GetParticleCount() == 0) {
        return;
    }
    if (px != x || py != y) {
        locus_value.value = KS50::TVec2(px, py);
    }
    const KS50::TVec3 offset(0, 0, 0);
    system.Draw(&offset);
}

void ent_part::declare_layout_properties(var_bind_callback& binder) {
    ent_2d::declare_layout_properties(binder);
    declare_property(binder, "system", &system_file, kVarString, "System file.", "");
    if (system_file != loaded_file_ && system_file.IsNotEmpty()) {
        load(system_file);
    }
}
