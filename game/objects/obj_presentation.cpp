/*
 * Plays a timeline that a Lua file describes. init runs the file in the board's script, or in the
 * window manager's when the board has none, picks up the global table the file leaves and builds
 * the timeline from it. Each failure on the way returns early with no timeline, and update, draw,
 * pos_set and active_set all test for that, so a bad file gives an object without a presentation.
 */
#include "game/objects/obj_presentation.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/board.h"
#include "game/model/game_log.h"
#include "game/model/path_helper.h"
#include "game/model/var_bind.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "presentation";

KS50::TScript* script_of(const board* owner) {
    if (owner != nullptr && owner->script_get() != nullptr) {
        return owner->script_get();
    }
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    return windows != nullptr ? windows->GetScript() : nullptr;
}

}  // namespace

obj_presentation::obj_presentation() : object(kKindObjPresentation, "obj_presentation") {
    clickable = false;
    clickable_follows_active = false;
}

obj_presentation::~obj_presentation() = default;

void obj_presentation::declare_properties(var_bind_callback& binder) {
    object::declare_properties(binder);
    declare_position(binder);
    declare_property(binder, "conf_file", &conf_file, kVarString, "The configuration file path.",
                     "");
    declare_property(binder, "loop", &loop, kVarBool, "The presentation will be looped.", "false");
}

TString obj_presentation::table_name(const TString& file) {
    TString name = file;
    name.Replace(".lua", "");
    return name;
}

void obj_presentation::init() {
    object::init();
    // The object's init lets activity decide; a presentation stays out of the pointer pick.
    clickable = false;
    // Dropped before anything can fail, so that a second init with a bad file does not go on
    // playing the old timeline.
    timeline.reset();
    KS50::TScript* script = script_of(owner_board);
    if (script == nullptr || conf_file.IsEmpty()) {
        return;
    }
    const TString path = path_helper::find(conf_file);
    if (path.IsEmpty()) {
        return;
    }
    // A table another presentation's file left behind is not this one's.
    script->DoLuaString("presentation_obj = nil");
    if (!script->DoFile(path)) {
        game_log(kChannel, "Presentation file failed: %s", conf_file.CStr());
        return;
    }
    // The table named after the file wins; the fallback name is tried only when that one is
    // missing.
    std::unique_ptr<KS50::TLuaTable> tracks = script->GetGlobalTable(table_name(conf_file));
    if (!tracks) {
        tracks = script->GetGlobalTable(kFallbackTable);
    }
    if (!tracks) {
        game_log(kChannel, "No presentation table in %s: neither %s nor %s", conf_file.CStr(),
                 table_name(conf_file).CStr(), kFallbackTable);
        return;
    }
    timeline = std::make_unique<sp_timeline>();
    timeline->load(*tracks);
    timeline->looping = loop;
    // A pos_set made before this point found no timeline to move, so the position is handed over
    // here.
    timeline->offset_set(x, y);
}

void obj_presentation::update() {
    object::update();
    if (visible && timeline) {
        timeline->update();
    }
}

void obj_presentation::draw() {
    object::draw();
    if (visible && timeline) {
        timeline->draw();
    }
}

void obj_presentation::pos_set(float px, float py) {
    ent_2d::pos_set(px, py);
    if (timeline) {
        timeline->offset_set(px, py);
    }
}

void obj_presentation::active_set(bool on) {
    object::active_set(on);
    // Only an activation rewinds. Deactivating leaves the timeline where it stands, as update goes
    // by `visible`, not by `active`.
    if (on && timeline) {
        timeline->rewind();
    }
}
