// The travel map: a tiled picture seen through a frame the size of the object, with named
// rectangular areas (places) that scripts add and send the map between. A trip glides the view
// from the centre of the current area to the centre of the target while zooming in, blocks the
// player's clicks, and a second after the glide makes the target the current area. The current
// area, the view (its corner on the map and its zoom) and an unfinished trip are saved with the
// object; after loading, the scene asks for the trip again ("map_check_pending_trip").
//
// Linked scene objects are placed and scaled with the map and drawn by it, after its picture,
// clipped to its frame as the picture is; their scene leaves them out of its own pass.
//
// The map holds at most one click block: a trip asked for while another is under way is
// ignored, so the one arrival always releases the one block. A loaded game restores no block
// of its own; the resumed trip adds it.
#pragma once

#include <memory>
#include <vector>

#include "core/script/lua_table.h"
#include "core/text/string.h"
#include "game/model/countdown.h"
#include "game/model/ent_map.h"
#include "game/model/fx.h"
#include "game/model/obj_ref.h"
#include "game/objects/message_kind.h"
#include "game/objects/object.h"

class message_mngr;

struct map_area {
    // World top-left corner and centre.
    float x = 0;
    float y = 0;
    float centre_x = 0;
    float centre_y = 0;
    int w = 0;
    int h = 0;
    // Kept for the scripts; nothing here reads it.
    bool enabled = false;
    KS50::TString name;
};

class obj_map : public object {
public:
    obj_map();
    ~obj_map() override;

    void declare_properties(var_bind_callback& binder) override;
    // Sets up the effects, places the view on the object and loads the tiles; then the saved
    // view, when there is one.
    void init() override;
    // The trip: its glide and, a second after it, the arrival.
    void update() override;
    // The view's animations, then the picture and the linked objects, inside the frame.
    void draw() override;
    // The view's glides (a move, a zoom, a focus's zoom back in) end where they were going; a
    // trip along a path goes on, as its arrival changes the scene.
    void finish_own_effects() override;
    void post_draw() override { object::post_draw(); }
    // The map ignores simple drags.
    void on_simple_drag(float, float, bool) override {}

    // Starts a trip to the area (0-based). Ignored (and logged) for an index outside the areas
    // and while a trip is under way.
    void travel(int index);
    void arrive();
    // Starts the saved trip again when one was under way and none is now.
    void pending_trip_check();
    // Appends an area from {x, y, w, h, name}.
    void areas_load(const KS50::TLuaTable& table);
    // The 0-based index of the first area with exactly that name; -1 when none has it.
    int area_index(const KS50::TString& area_name) const;
    // Ignored (and logged) for an index outside the areas.
    void area_enable(int index, bool on);
    void move_to(float tx, float ty);
    // Seconds not above 0 take `zoom_time`.
    void zoom_to(float level, float seconds, bool accelerate);
    // A flight that zooms out while moving to the point and zooms back in.
    void focus_at(float fx, float fy);
    void view_reset();
    // Links the scene object to the map point; null is logged.
    void link(entity* linked, float wx, float wy);
    void link_here(entity* linked);

    bool trip_running() const { return trip_running_; }
    const std::vector<map_area>& areas() const { return areas_; }

    ent_map view;
    KS50::TString gfx_files;
    int rows = 0;
    int columns = 0;
    KS50::TString cur_area;
    fx_pos_acc move_effect;
    fx_pos_acc zoom_effect;
    fx_pos_acc path_effect;
    countdown arrival;
    KS50::TString pending_target;
    int flying_to = -1;
    bool focus_pending = false;
    float zoom_time = 2;
    float moving_time = 2;
    float path_time = 4;

private:
    bool area_valid(int index, const char* what) const;
    // The linked objects that are scene objects, as their holder.
    void linked_draw();
    // Lets go of the linked objects that are no longer in the scene's registry: at scene
    // teardown the scene forgets every object before deleting any.
    void links_forget_gone();

    struct linked_name {
        const ent_2d* object;
        KS50::TString name;
    };

    std::vector<map_area> areas_;
    // The name each linked object had when linked, to find it in the registry at the end.
    std::vector<linked_name> linked_names_;
    // From `travel` to `arrive`; not saved: a loaded trip waits for the pending check.
    bool trip_running_ = false;
};

// The 0-based area of a script's 1-based index; the lowest index a script can give has no
// area before it, and names none (-1) rather than wrapping round.
inline int map_area_index(int script_index) {
    return script_index > 0 ? script_index - 1 : -1;
}

// The twelve messages the game's board holds for the map (realm `obj_map`).
class msg_map_travel : public message_kind<obj_map> {
public:
    msg_map_travel();
    int a_idx = 0;
    void run(obj_map& target) override { target.travel(map_area_index(a_idx)); }
};

class msg_map_check_pending_trip : public message_kind<obj_map> {
public:
    msg_map_check_pending_trip();
    void run(obj_map& target) override { target.pending_trip_check(); }
};

class msg_map_world_to_screen : public message_kind<obj_map> {
public:
    msg_map_world_to_screen();
    std::unique_ptr<KS50::TLuaTable> tab;
    void run(obj_map& target) override;
};

class msg_map_focus_at : public message_kind<obj_map> {
public:
    msg_map_focus_at();
    float x = 0;
    float y = 0;
    void run(obj_map& target) override { target.focus_at(x, y); }
};

class msg_map_area_enable : public message_kind<obj_map> {
public:
    msg_map_area_enable();
    int a_idx = 0;
    bool enable_cmd = false;
    void run(obj_map& target) override { target.area_enable(map_area_index(a_idx), enable_cmd); }
};

class msg_map_area_add : public message_kind<obj_map> {
public:
    msg_map_area_add();
    std::unique_ptr<KS50::TLuaTable> area;
    void run(obj_map& target) override;
};

class msg_link_object_ext : public message_kind<obj_map> {
public:
    msg_link_object_ext();
    obj_ref obj;
    float x = 0;
    float y = 0;
    void run(obj_map& target) override { target.link(obj.get(), x, y); }
};

class msg_link_object : public message_kind<obj_map> {
public:
    msg_link_object();
    obj_ref obj;
    void run(obj_map& target) override { target.link_here(obj.get()); }
};

class msg_view_reset : public message_kind<obj_map> {
public:
    msg_view_reset();
    void run(obj_map& target) override { target.view_reset(); }
};

class msg_frame_pos_set : public message_kind<obj_map> {
public:
    msg_frame_pos_set();
    float x = 0;
    float y = 0;
    void run(obj_map& target) override { target.view.origin_set(x, y); }
};

class msg_zoom_get : public message_kind<obj_map> {
public:
    msg_zoom_get();
    float reply = 0;
    void run(obj_map& target) override { reply = target.view.zoom; }
};

class msg_zoom_set : public message_kind<obj_map> {
public:
    msg_zoom_set();
    float z = 0;
    void run(obj_map& target) override { target.view.zoom_set(z); }
};

// The twelve in the order the board registers them.
struct map_messages {
    void add_to(message_mngr& manager);

    msg_zoom_set zoom_set;
    msg_zoom_get zoom_get;
    msg_frame_pos_set frame_pos_set;
    msg_view_reset view_reset;
    msg_link_object link_object;
    msg_link_object_ext link_object_ext;
    msg_map_area_add area_add;
    msg_map_area_enable area_enable;
    msg_map_focus_at focus_at;
    msg_map_world_to_screen world_to_screen;
    msg_map_travel travel;
    msg_map_check_pending_trip check_pending_trip;
};
