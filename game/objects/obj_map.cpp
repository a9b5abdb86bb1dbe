#include "game/objects/obj_map.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/render/rect.h"
#include "core/render/renderer.h"
#include "core/script/script_number.h"
#include "game/flow/board.h"
#include "game/model/debug_mode.h"
#include "game/model/game_log.h"
#include "game/model/message_mngr.h"
#include "game/model/mouse_state.h"
#include "game/model/object_registry.h"
#include "game/model/var_bind.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "map";
// A trip zooms fully in over this time, whatever `zoom_time` says.
constexpr float kTripZoomSeconds = 2;
constexpr float kArrivalSeconds = 1;
// Where a trip and a focus end: fully in.
constexpr float kZoomedIn = 0;

// The renderer's clip narrowed to the frame while it lives. The scene draws inside its window,
// which set the clip it narrows; a renderer that no window clipped yet (or none at all) is
// left alone, as that clip could not be taken back.
class frame_clip {
public:
    explicit frame_clip(const ent_zoom_base& frame) : renderer_(KS50::TRenderer::Get()) {
        const KS50::TRect outer = renderer_ != nullptr ? renderer_->GetClipRect() : KS50::TRect();
        if (outer.Width() <= 0 || outer.Height() <= 0) {
            renderer_ = nullptr;
            return;
        }
        // The clip is kept in screen pixels; the drawing's origin is the viewport's corner.
        const KS50::TRect viewport = renderer_->GetViewport();
        const int left = viewport.left + static_cast<int>(std::lround(frame.frame_left));
        const int top = viewport.top + static_cast<int>(std::lround(frame.frame_top));
        KS50::TRect clip;
        clip.Intersect(outer, KS50::TRect(left, top, left + frame.width, top + frame.height));
        renderer_->PushClipRect(clip);
    }
    ~frame_clip() {
        if (renderer_ != nullptr) {
            renderer_->PopClipRect();
        }
    }
    frame_clip(const frame_clip&) = delete;
    frame_clip& operator=(const frame_clip&) = delete;

private:
    KS50::TRenderer* renderer_;
};

}  // namespace

obj_map::obj_map() : object(kKindObjMap, "obj_map") {}

obj_map::~obj_map() {
    links_forget_gone();
    // The objects that stay are drawn by their scene again.
    for (const ent_map::link_record& record : view.links()) {
        if (auto* held = dynamic_cast<object*>(record.object)) {
            held->in_grid = false;
        }
    }
    // A map deleted on its way (its scene unloaded) lets go of its trip's click block.
    if (trip_running_ && owner_board != nullptr) {
        owner_board->click_gate().allow_click(true);
    }
}

void obj_map::links_forget_gone() {
    // Only an object still registered under its name is known to be alive; the others are
    // dropped without being touched.
    std::vector<const ent_2d*> gone;
    for (const ent_map::link_record& record : view.links()) {
        const bool alive =
            registry != nullptr &&
            std::any_of(linked_names_.begin(), linked_names_.end(), [&](const linked_name& n) {
                return n.object == record.object &&
                       object_map_find(registry, scene_record, n.name) == record.object;
            });
        if (!alive) {
            gone.push_back(record.object);
        }
    }
    for (const ent_2d* linked : gone) {
        view.unlink(linked);
    }
}

void obj_map::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "dx", &width, kVarInt, "Frame width.", "0");
    declare_property(binder, "dy", &height, kVarInt, "Frame height.", "0");
    declare_int_property(binder, "rows", &rows, 0, ent_map::kMaxTilesPerSide, "Rows.", "0");
    declare_int_property(binder, "columns", &columns, 0, ent_map::kMaxTilesPerSide, "Columns.",
                         "0");
    declare_property(binder, "gfx_files", &gfx_files, kVarString,
                     "Image files (path/name without extension).", "");
    declare_property(binder, "zoom_time", &zoom_time, kVarFloat, "Zoom time.", "2.0");
    declare_property(binder, "moving_time", &moving_time, kVarFloat, "Moving time.", "2.0");
    declare_property(binder, "path_time", &path_time, kVarFloat, "Path time.", "4.0");
    declare_property(binder, "flying_to", &flying_to, kVarInt, "Flying to somewhere.", "-1");
    declare_property(binder, "cur_area", &cur_area, kVarString, "", "");
    // The view as the player left it. A zoom below 0 (the default) keeps none: the map shows
    // whole.
    declare_property(binder, "view_x", &view.view_x, kVarFloat, "View's left edge on the map.",
                     "0");
    declare_property(binder, "view_y", &view.view_y, kVarFloat, "View's top edge on the map.", "0");
    declare_property(binder, "view_zoom", &view.zoom, kVarFloat, "View's zoom.", "-1");
    object::declare_properties(binder);
    declare_position(binder);
}

void obj_map::init() {
    object::init();
    move_effect.time_set(moving_time);
    move_effect.acc_cres = false;
    zoom_effect.time_set(zoom_time);
    zoom_effect.acc_cres = false;
    path_effect.time_set(path_time);
    path_effect.acc_cres = false;
    arrival.range_set(kArrivalSeconds, 0);
    // Loading the tiles shows the whole map: the view kept in the saved game comes back after.
    const float kept_x = view.view_x;
    const float kept_y = view.view_y;
    const float kept_zoom = view.zoom;
    const bool kept = kept_zoom >= 0 && std::isfinite(kept_zoom) && std::isfinite(kept_x) &&
                      std::isfinite(kept_y);
    view.pos_set(x, y);
    view.size_set(width, height);
    view.load_tiles(gfx_files, columns, rows);
    if (kept) {
        view.zoom_set(kept_zoom);
        view.origin_set(kept_x, kept_y);
    }
}

void obj_map::update() {
    object::update();
    if (arrival.running()) {
        arrival.tick();
        if (arrival.take_expired()) {
            arrive();
        }
    }
    if (path_effect.playing) {
        path_effect.tick();
        view.center_on(path_effect.cur[0], path_effect.cur[1]);
        if (path_effect.completed) {
            arrival.start();
        }
    }
    if (debug_mode() && mouse_state::get().button_down(mouse_state::kRight)) {
        float wx = 0, wy = 0;
        view.screen_to_world(mouse_state::get().x, mouse_state::get().y, wx, wy);
        game_log(kChannel, "Pressed at %f, %f.", wx, wy);
    }
}

void obj_map::draw() {
    if (move_effect.playing) {
        move_effect.tick();
        view.center_on(move_effect.cur[0], move_effect.cur[1]);
    }
    if (zoom_effect.playing) {
        zoom_effect.tick();
        view.zoom_set(zoom_effect.cur[0]);
    }
    // A linked object may have been deleted since the last frame.
    if (!view.links().empty()) {
        links_forget_gone();
    }
    {
        // Nothing the map shows passes its frame: zoomed in, linked objects are placed far
        // outside it (beside the game screen's buttons).
        const frame_clip clip(view);
        if (visible) {
            view.links_place();
            view.draw();
        }
        linked_draw();
    }
    object::draw();
    if (focus_pending && zoom_effect.completed) {
        zoom_to(kZoomedIn, zoom_time / 2, true);
        focus_pending = false;
    }
}

void obj_map::linked_draw() {
    const std::vector<ent_map::link_record>& links = view.links();
    for (auto record = links.begin(); record != links.end(); ++record) {
        // An object linked twice is drawn once, where its last link placed it.
        const auto again = std::find_if(record + 1, links.end(), [&](const auto& later) {
            return later.object == record->object;
        });
        auto* held = dynamic_cast<object*>(record->object);
        if (held != nullptr && again == links.end()) {
            held->draw_for_holder();
        }
    }
}

void obj_map::finish_own_effects() {
    // The zoom first: it keeps the view's centre, which the move then sets.
    if (zoom_effect.playing) {
        zoom_effect.jump_to_end();
        zoom_effect.play_set(false);
        view.zoom_set(zoom_effect.cur[0]);
    }
    if (focus_pending) {
        focus_pending = false;
        view.zoom_set(kZoomedIn);
    }
    if (move_effect.playing) {
        move_effect.jump_to_end();
        move_effect.play_set(false);
        view.center_on(move_effect.cur[0], move_effect.cur[1]);
    }
}

bool obj_map::area_valid(int index, const char* what) const {
    if (index >= 0 && index < static_cast<int>(areas_.size())) {
        return true;
    }
    // Counted wide: a saved trip's target may be the top of the range.
    game_log(kChannel, "Map %s: %s of area %lld ignored: the map has %d areas", name.CStr(), what,
             index + 1LL, static_cast<int>(areas_.size()));
    return false;
}

void obj_map::travel(int index) {
    if (!area_valid(index, "trip")) {
        return;
    }
    if (trip_running_) {
        // A second block would outlive the one arrival.
        game_log(kChannel, "Map %s: trip to area %d ignored: a trip is under way", name.CStr(),
                 index + 1);
        return;
    }
    int from = area_index(cur_area);
    if (from < 0) {
        from = 0;
    }
    flying_to = index;
    trip_running_ = true;
    if (owner_board != nullptr) {
        owner_board->click_gate().allow_click(false);
    }
    path_effect.org_set(areas_[from].centre_x, areas_[from].centre_y);
    path_effect.dest_set(areas_[index].centre_x, areas_[index].centre_y);
    path_effect.start();
    zoom_to(kZoomedIn, kTripZoomSeconds, false);
    pending_target = areas_[index].name;
}

void obj_map::arrive() {
    flying_to = -1;
    if (trip_running_ && owner_board != nullptr) {
        owner_board->click_gate().allow_click(true);
    }
    trip_running_ = false;
    cur_area = pending_target;
}

void obj_map::pending_trip_check() {
    if (flying_to != -1 && !trip_running_) {
        travel(flying_to);
    }
}

void obj_map::areas_load(const KS50::TLuaTable& table) {
    map_area added;
    added.x = KS50::ScriptFloat(table.GetNumber("x", 0), 0.0f, "map area x");
    added.y = KS50::ScriptFloat(table.GetNumber("y", 0), 0.0f, "map area y");
    added.w = KS50::ScriptInt(table.GetNumber("w", 0), 0, "map area w");
    added.h = KS50::ScriptInt(table.GetNumber("h", 0), 0, "map area h");
    added.centre_x = added.x + static_cast<float>(added.w / 2);
    added.centre_y = added.y + static_cast<float>(added.h / 2);
    added.name = table.GetString("name", TString());
    areas_.push_back(added);
}

int obj_map::area_index(const TString& area_name) const {
    for (size_t i = 0; i < areas_.size(); ++i) {
        if (areas_[i].name == area_name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void obj_map::area_enable(int index, bool on) {
    if (area_valid(index, "enabling")) {
        areas_[static_cast<size_t>(index)].enabled = on;
    }
}

void obj_map::move_to(float tx, float ty) {
    // From the view's centre: the effect's point is applied as the centre, and starting from
    // the origin would jump the view by half its size on the first frame.
    move_effect.org_set(view.view_x + view.view_width / 2, view.view_y + view.view_height / 2);
    move_effect.dest_set(tx, ty);
    move_effect.start();
}

void obj_map::zoom_to(float level, float seconds, bool accelerate) {
    zoom_effect.time_set(seconds > 0 ? seconds : zoom_time);
    zoom_effect.acc_cres = accelerate;
    zoom_effect.org_set(view.zoom, 0);
    zoom_effect.dest_set(level, 0);
    zoom_effect.start();
}

void obj_map::focus_at(float fx, float fy) {
    move_to(fx, fy);
    zoom_to(1, zoom_time / 2, false);
    focus_pending = true;
}

void obj_map::view_reset() {
    zoom_to(1, zoom_time, false);
    move_to(0, 0);
}

void obj_map::link(entity* linked, float wx, float wy) {
    auto* placed = dynamic_cast<ent_2d*>(linked);
    if (placed == nullptr) {
        game_log(kChannel, "Map %s: no object to link", name.CStr());
        return;
    }
    linked_names_.push_back({placed, placed->name});
    view.link(placed, wx, wy);
    // Held as a grid holds its objects: the map draws it inside its frame, and the scene's
    // own pass leaves it out.
    if (auto* held = dynamic_cast<object*>(placed)) {
        held->in_grid = true;
    }
}

void obj_map::link_here(entity* linked) {
    auto* placed = dynamic_cast<ent_2d*>(linked);
    if (placed == nullptr) {
        game_log(kChannel, "Map %s: no object to link", name.CStr());
        return;
    }
    float px = 0, py = 0;
    placed->pos_get(px, py);
    link(placed, px, py);
}

msg_map_travel::msg_map_travel()
    : message_kind("map_travel", kKindObjMap,
                   "Makes the map go from current area to another. Area is zone index and begin "
                   "in 1, Lua style.") {
    declare({{"a_idx", kVarInt, &a_idx}});
}

msg_map_check_pending_trip::msg_map_check_pending_trip()
    : message_kind("map_check_pending_trip", kKindObjMap,
                   "Checks the persistence and restarts a trip when needed.") {
    declare({});
}

msg_map_world_to_screen::msg_map_world_to_screen()
    : message_kind("map_world_to_screen", kKindObjMap,
                   "Convert world to screen. x and y from the table will be altered.") {
    declare({{"tab", kVarLuaTable, &tab}});
}

void msg_map_world_to_screen::run(obj_map& target) {
    if (!tab) {
        return;
    }
    const float wx = KS50::ScriptFloat(tab->GetNumber("x", 0), 0.0f, "map_world_to_screen x");
    const float wy = KS50::ScriptFloat(tab->GetNumber("y", 0), 0.0f, "map_world_to_screen y");
    float sx = 0, sy = 0;
    target.view.world_to_screen(wx, wy, sx, sy);
    tab->SetNumber("x", sx);
    tab->SetNumber("y", sy);
}

msg_map_focus_at::msg_map_focus_at()
    : message_kind("map_focus_at", kKindObjMap, "Focus map on a postion.") {
    declare({{"x", kVarFloat, &x}, {"y", kVarFloat, &y}});
}

msg_map_area_enable::msg_map_area_enable()
    : message_kind("map_area_enable", kKindObjMap, "Enables or disables an area.") {
    declare({{"a_idx", kVarInt, &a_idx}, {"enable_cmd", kVarBool, &enable_cmd}});
}

msg_map_area_add::msg_map_area_add()
    : message_kind("map_area_add", kKindObjMap,
                   "Adds area information. See object_map::area_add extended.") {
    declare({{"area", kVarLuaTable, &area}});
}

void msg_map_area_add::run(obj_map& target) {
    if (area) {
        target.areas_load(*area);
    }
}

msg_link_object_ext::msg_link_object_ext()
    : message_kind("link_object_ext", kKindObjMap, "Links an object to the map with position.") {
    declare({{"obj", kVarObject, &obj}, {"x", kVarFloat, &x}, {"y", kVarFloat, &y}});
}

msg_link_object::msg_link_object()
    : message_kind("link_object", kKindObjMap, "Links an object to the map.") {
    declare({{"obj", kVarObject, &obj}});
}

msg_view_reset::msg_view_reset()
    : message_kind("view_reset", kKindObjMap, "Resets the zoom and position.") {
    declare({});
}

msg_frame_pos_set::msg_frame_pos_set()
    : message_kind("frame_pos_set", kKindObjMap, "Sets the frame's position.") {
    declare({{"x", kVarFloat, &x}, {"y", kVarFloat, &y}});
}

msg_zoom_get::msg_zoom_get() : message_kind("map_zoom_get", kKindObjMap, "Gets the zoom level.") {
    declare({{"reply", kVarFloat, &reply}});
}

msg_zoom_set::msg_zoom_set() : message_kind("map_zoom_set", kKindObjMap, "Sets the zoom level.") {
    declare({{"z", kVarFloat, &z}});
}

void map_messages::add_to(message_mngr& manager) {
    for (message* item : std::initializer_list<message*>{
             &zoom_set, &zoom_get, &frame_pos_set, &view_reset, &link_object, &link_object_ext,
             &area_add, &area_enable, &focus_at, &world_to_screen, &travel, &check_pending_trip}) {
        manager.add(item);
    }
}
