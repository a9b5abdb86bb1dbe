// The travel map over real Lua and the board's click gate: the tiles of a JPEG fixture, drawn
// cropped on a recording device; the trip's timeline and its one click block; the messages;
// a trip saved half-way and resumed; linked objects, including the scene's teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/image_files.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/datatype.h"
#include "game/model/ent_container.h"
#include "game/model/fh_wrapper.h"
#include "game/model/frame_time.h"
#include "game/model/mouse_state.h"
#include "game/model/object_registry.h"
#include "game/model/saved_text.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/obj_map.h"
#include "game/objects/puzzle_kinds.h"
#include "tests/game/model/recorded_frame.h"

namespace {

using KS50::TString;

// The map object of a scene, on a board whose click gate the trips block, with the twelve
// messages sent from Lua.
struct MapWorld {
    MapWorld() {
        messages.add_to(manager);
        register_entity_kind_parents(manager);
        register_object_kind_parents(manager);
        manager.set_kind_parent(kKindObjMap, kKindObject);
        game_frame_time_set(0);
    }
    ~MapWorld() { game_frame_time_set(0); }

    // A map named "map" bound from the Lua table chunk and initialised, its saved state
    // recorded in `saved`.
    std::unique_ptr<obj_map> Map(const std::string& chunk) {
        script.DoLuaString(("t = " + chunk).c_str());
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("t");
        return MapFrom(*table);
    }
    std::unique_ptr<obj_map> MapFrom(KS50::TLuaTable& table) {
        auto made = std::make_unique<obj_map>();
        made->name = "map";
        made->owner_board = &game;
        made->registry = &game.registry;
        game.registry.add(nullptr, made.get());
        saved = std::make_unique<dt_table>();
        saved->name = "state";
        var_bind_callback_table binder;
        binder.current = &table;
        binder.node = saved.get();
        made->declare_properties(binder);
        made->init();
        return made;
    }
    // The saved state as the game writes it, and a map made from such a text as a loaded game
    // makes it (null when the text does not run).
    std::string SavedText() {
        fh_wrapper_string sink;
        saved->write(sink, 0, false);
        return std::string(sink.buffer(), sink.used());
    }
    std::unique_ptr<obj_map> MapFromText(const std::string& text) {
        std::unique_ptr<KS50::TLuaTable> env =
            saved_text_run(script.GetState(), text.data(), text.size(), "=saved");
        std::unique_ptr<KS50::TLuaTable> state = env ? env->GetTable("state") : nullptr;
        return state ? MapFrom(*state) : nullptr;
    }
    std::string Send(const char* message, const std::string& args, const char* target = "map") {
        script.DoLuaString(("args = " + args).c_str());
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("args");
        return manager.send(message, target, *table).CStr();
    }
    // Three areas: "harbour" around (150, 150), "tower" around (1050, 650) and "mill".
    void Areas() {
        Send("map_area_add", "{area = {x = 100, y = 100, w = 101, h = 100, name = 'harbour'}}");
        Send("map_area_add", "{area = {x = 1000, y = 600, w = 100, h = 100, name = 'tower'}}");
        Send("map_area_add", "{area = {x = 500, y = 100, w = 50, h = 50, name = 'mill'}}");
    }
    // Quarter-second frames for the given time (a frame's time is held to 0.3 s).
    void Seconds(obj_map& map, float seconds) { Frames(map, int(seconds / 0.25f), 0.25f); }
    // One frame as the board runs it: update, then draw.
    void Frames(obj_map& map, int count, float seconds) {
        game_frame_time_set(seconds);
        for (int i = 0; i < count; ++i) {
            map.update();
            map.draw();
        }
    }
    int Blocks() { return game.click_gate().blocks(); }
    float CentreX(const obj_map& map) { return map.view.view_x + map.view.view_width / 2; }
    float CentreY(const obj_map& map) { return map.view.view_y + map.view.view_height / 2; }

    KS50::TScript script;
    board_2d game;
    message_mngr_realm manager{&game.registry};
    map_messages messages;
    std::unique_ptr<dt_table> saved;
};

// A map whose content is a plain 2000 x 1000 plane (no tiles): a 400 x 300 frame at (512, 384).
constexpr const char* kPlainMap = "{dx = 400, dy = 300, x_rational = 512, y_rational = 384}";

struct TravelMap : ::testing::Test, MapWorld {
    std::unique_ptr<obj_map> Plain(const std::string& chunk = kPlainMap) {
        std::unique_ptr<obj_map> made = Map(chunk);
        made->view.content_size_set(2000, 1000);
        made->view.zoom_set(1);
        return made;
    }
};

// A scene entry or a saved game asking for a billion tiles each way: the map holds its bound
// of tiles (looked up and kept while it stands), not a billion squared.
TEST_F(TravelMap, HugeTileCountsAreHeldToTheirBound) {
    constexpr size_t kBound = size_t(ent_map::kMaxTilesPerSide) * ent_map::kMaxTilesPerSide;
    std::unique_ptr<obj_map> entry =
        Map("{rows = 1e9, columns = 2^63, gfx_files = 'user:nowhere/map'}");
    EXPECT_EQ(entry->rows, ent_map::kMaxTilesPerSide);
    EXPECT_EQ(entry->view.tiles().size(), kBound);
    game.registry.remove_object(entry.get());

    script.DoLuaString(
        "t = {rows = 2, columns = 2, gfx_files = 'user:nowhere/map'} s = {rows = 1e9, columns = "
        "1e9}");
    std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("t");
    std::unique_ptr<KS50::TLuaTable> over = script.GetGlobalTable("s");
    obj_map saved;
    saved.registry = &game.registry;
    var_bind_callback_table binder;
    binder.current = table.get();
    binder.override_table = over.get();
    saved.declare_properties(binder);
    saved.init();
    EXPECT_EQ(saved.columns, ent_map::kMaxTilesPerSide);
    EXPECT_EQ(saved.view.tiles().size(), kBound);
}

TEST_F(TravelMap, ATripGlidesBlocksClicksAndArrivesASecondAfterThePath) {
    std::unique_ptr<obj_map> map = Plain();
    Areas();
    // No current area: the trip starts from the first area's centre (w 101 halves to 50).
    Send("map_travel", "{a_idx = 2}");
    EXPECT_EQ(Blocks(), 1);
    EXPECT_EQ(map->flying_to, 1);
    EXPECT_EQ(map->path_effect.org[0], 150);
    EXPECT_EQ(map->path_effect.dest[0], 1050);
    EXPECT_EQ(map->path_effect.dest[1], 650);

    Seconds(*map, 2);  // half the path, and the zoom fully in
    EXPECT_EQ(map->view.zoom, 0);
    EXPECT_GT(CentreX(*map), 150);
    EXPECT_LT(CentreX(*map), 1050);
    Seconds(*map, 2);  // the path's 4 s end at the target's centre
    EXPECT_FLOAT_EQ(CentreX(*map), 1050);
    EXPECT_FLOAT_EQ(CentreY(*map), 650);
    EXPECT_EQ(map->cur_area, "");
    Seconds(*map, 0.75f);
    EXPECT_EQ(Blocks(), 1);
    EXPECT_EQ(map->cur_area, "");
    Seconds(*map, 0.25f);  // path + 1 s
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(map->cur_area, "tower");
    EXPECT_EQ(map->flying_to, -1);
    Seconds(*map, 2);
    EXPECT_EQ(Blocks(), 0);

    // To the area it is at: nowhere to glide, but the same block for the same time.
    Send("map_travel", "{a_idx = 2}");
    EXPECT_EQ(Blocks(), 1);
    Seconds(*map, 4.75f);
    EXPECT_EQ(Blocks(), 1);
    EXPECT_FLOAT_EQ(CentreX(*map), 1050);
    Seconds(*map, 0.25f);
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(map->cur_area, "tower");
}

TEST_F(TravelMap, TheMapHoldsOneBlockAndIgnoresBadAreaIndexes) {
    std::unique_ptr<obj_map> map = Plain();
    // No areas at all.
    Send("map_travel", "{a_idx = 1}");
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(map->flying_to, -1);
    Areas();
    // The ends of the number range among them: the lowest has no area before it.
    for (const char* args :
         {"{a_idx = 0}", "{a_idx = 4}", "{a_idx = -3}", "{a_idx = -2^31}", "{a_idx = 2^31}"}) {
        Send("map_travel", args);
        Send("map_area_enable", std::string(args).insert(1, "enable_cmd = true, "));
        EXPECT_EQ(Blocks(), 0) << args;
        EXPECT_EQ(map->flying_to, -1) << args;
    }
    for (const map_area& area : map->areas()) {
        EXPECT_FALSE(area.enabled);
    }
    // A saved trip to the top of the range: the pending check starts none.
    map->flying_to = INT_MAX;
    map->pending_trip_check();
    EXPECT_EQ(Blocks(), 0);
    map->flying_to = -1;
    Send("map_area_enable", "{a_idx = 3, enable_cmd = true}");
    EXPECT_TRUE(map->areas()[2].enabled);

    Send("map_travel", "{a_idx = 3}");
    Seconds(*map, 1);
    // A second trip and the pending check during the trip change nothing.
    Send("map_travel", "{a_idx = 2}");
    Send("map_check_pending_trip", "{}");
    EXPECT_EQ(Blocks(), 1);
    EXPECT_EQ(map->flying_to, 2);
    Seconds(*map, 4);
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(map->cur_area, "mill");
    // The script's own block is its own: the map released only its one.
    game.click_gate().allow_click(false);
    Send("map_travel", "{a_idx = 1}");
    Seconds(*map, 5);
    EXPECT_EQ(Blocks(), 1);
}

TEST_F(TravelMap, ATripSavedOnTheWayResumesOnThePendingCheck) {
    std::unique_ptr<obj_map> map = Plain();
    Areas();
    Send("map_travel", "{a_idx = 2}");
    Seconds(*map, 5);
    Send("map_travel", "{a_idx = 3}");
    Seconds(*map, 1.5f);
    const std::string text = SavedText();
    // The map deleted on its way (its scene unloaded) lets go of its block.
    map.reset();
    EXPECT_EQ(Blocks(), 0);

    // The loaded game: its scene adds the areas again and asks for the trip (the saved gate
    // leaves the trip's block out: the flow tests' save and load show it).
    std::unique_ptr<obj_map> loaded = MapFromText(text);
    ASSERT_NE(loaded, nullptr) << text;
    EXPECT_EQ(loaded->flying_to, 2);
    EXPECT_EQ(loaded->cur_area, "tower");
    EXPECT_FALSE(loaded->trip_running());
    Areas();
    Send("map_check_pending_trip", "{}");
    EXPECT_EQ(Blocks(), 1);
    EXPECT_EQ(loaded->path_effect.org[0], 1050);
    EXPECT_EQ(loaded->path_effect.dest[0], 525);
    Send("map_check_pending_trip", "{}");
    EXPECT_EQ(Blocks(), 1);
    Seconds(*loaded, 5);
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(game.click_gate().is_allowed());
    EXPECT_EQ(loaded->cur_area, "mill");
    // Arrived, nothing is pending any more.
    Send("map_check_pending_trip", "{}");
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(TravelMap, MessagesConvertZoomAndMoveTheView) {
    std::unique_ptr<obj_map> map = Plain();
    // Level 1 over 2000 x 1000 in 400 x 300: factor 0.3, view 1333 x 1000 centred.
    EXPECT_EQ(std::stod(Send("map_zoom_get", "{}")), 1.0);
    script.DoLuaString("point = {x = 1000, y = 500, label = 'keep'} empty = {}");
    Send("map_world_to_screen", "{tab = point}");
    Send("map_world_to_screen", "{tab = empty}");
    std::unique_ptr<KS50::TLuaTable> point = script.GetGlobalTable("point");
    std::unique_ptr<KS50::TLuaTable> empty = script.GetGlobalTable("empty");
    EXPECT_NEAR(point->GetNumber("x", 0), 512, 1e-3);
    EXPECT_NEAR(point->GetNumber("y", 0), 384, 1e-3);
    EXPECT_EQ(point->GetString("label", ""), "keep");
    float sx = 0, sy = 0;
    map->view.world_to_screen(0, 0, sx, sy);
    EXPECT_NEAR(empty->GetNumber("x", -1), sx, 1e-3);
    EXPECT_NEAR(empty->GetNumber("y", -1), sy, 1e-3);

    Send("map_zoom_set", "{z = 0}");
    EXPECT_EQ(map->view.factor, 1);
    EXPECT_EQ(map->view.view_x, 800);
    Send("frame_pos_set", "{x = -50, y = 900}");
    EXPECT_EQ(map->view.view_x, 0);
    EXPECT_EQ(map->view.view_y, 700);

    // The focus flight: out while moving, then back in; it ends centred on the point.
    Send("map_focus_at", "{x = 1500, y = 400}");
    EXPECT_TRUE(map->focus_pending);
    Seconds(*map, 1);  // zoom_time / 2: fully out
    EXPECT_EQ(map->view.zoom, 1);
    EXPECT_FALSE(map->focus_pending);
    Seconds(*map, 1);
    EXPECT_EQ(map->view.zoom, 0);
    EXPECT_FLOAT_EQ(CentreX(*map), 1500);
    EXPECT_FLOAT_EQ(CentreY(*map), 400);

    // The reset: fully out, at the top-left corner.
    Send("view_reset", "{}");
    Seconds(*map, 2);
    EXPECT_EQ(map->view.zoom, 1);
    EXPECT_EQ(map->view.view_x, 0);
    EXPECT_EQ(map->view.view_y, 0);
}

// A save in the middle of a glide of the view: the board ends the objects' effects first, and
// the map's glides end where they were going, so that the view saved (and resumed) is the one
// the frames would have brought. A twin map plays the same glide to its end.
TEST_F(TravelMap, AGlideEndedForASaveStopsWhereItsFramesWouldHaveEnded) {
    const struct {
        const char* glide;
        float seconds;  // into the glide when it is saved
    } cases[] = {
        {"reset", 0.25f},
        {"focus", 0.25f},  // zooming out
        {"focus", 1.25f},  // zooming back in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.glide) + " after " + std::to_string(c.seconds) + " s");
        std::unique_ptr<obj_map> played = Plain();
        std::unique_ptr<obj_map> saved_map = Plain();
        for (obj_map* map : {played.get(), saved_map.get()}) {
            map->view.zoom_set(0);
            map->view.origin_set(700, 500);
            if (std::string(c.glide) == "reset") {
                map->view_reset();
            } else {
                map->focus_at(1500, 400);
            }
        }
        Seconds(*played, 4);
        Seconds(*saved_map, c.seconds);
        ASSERT_NE(saved_map->view.zoom, played->view.zoom);
        saved_map->finish_own_effects();
        EXPECT_FLOAT_EQ(saved_map->view.zoom, played->view.zoom);
        EXPECT_FLOAT_EQ(saved_map->view.view_x, played->view.view_x);
        EXPECT_FLOAT_EQ(saved_map->view.view_y, played->view.view_y);
        // Nothing is left to play on: the next frames keep the view.
        Seconds(*saved_map, 2);
        EXPECT_FLOAT_EQ(saved_map->view.zoom, played->view.zoom);
        EXPECT_FLOAT_EQ(saved_map->view.view_x, played->view.view_x);
        EXPECT_FLOAT_EQ(saved_map->view.view_y, played->view.view_y);
        game.registry.remove_object(played.get());
        game.registry.remove_object(saved_map.get());
    }
}

TEST_F(TravelMap, LinkedObjectsFollowTheMapAndTheSceneTeardownTouchesNone) {
    std::unique_ptr<obj_map> map = Plain();
    map->active = true;
    map->visible = true;
    auto make = [&](const char* object_name, float px, float py) {
        auto o = std::make_unique<object>();
        o->name = object_name;
        o->registry = &game.registry;
        game.registry.add(nullptr, o.get());
        o->pos_set(px, py);
        return o;
    };
    std::unique_ptr<object> flag = make("flag", 1000, 500);
    std::unique_ptr<object> boat = make("boat", 0, 0);
    Send("link_object", "{obj = 'flag'}");
    Send("link_object_ext", "{obj = 'boat', x = 200, y = 100}");
    Send("link_object", "{obj = 'nobody'}");
    ASSERT_EQ(map->view.links().size(), 2u);

    Send("map_zoom_set", "{z = 0}");
    Frames(*map, 1, 0);
    float sx = 0, sy = 0;
    map->view.world_to_screen(200, 100, sx, sy);
    float bx = 0, by = 0;
    boat->pos_get(bx, by);
    EXPECT_EQ(bx, sx);
    EXPECT_EQ(by, sy);
    Send("map_zoom_set", "{z = 1}");
    Frames(*map, 1, 0);
    flag->pos_get(bx, by);
    EXPECT_NEAR(bx, 512, 1e-3);  // the content's centre stays at the frame's
    EXPECT_NEAR(flag->scale_x, 0.3f, 1e-6);

    // The map goes while the flag is in the scene: the flag gets its point back at scale 1.
    map.reset();
    flag->pos_get(bx, by);
    EXPECT_EQ(bx, 1000);
    EXPECT_EQ(by, 500);
    EXPECT_EQ(flag->scale_x, 1);

    // The scene's teardown forgets every object, then deletes them in any order: the map
    // must not touch the boat it outlives.
    std::unique_ptr<obj_map> second = Plain();
    Send("link_object", "{obj = 'boat'}");
    for (object* o : {static_cast<object*>(second.get()), static_cast<object*>(boat.get())}) {
        game.registry.remove_object(o);
        o->registry = nullptr;
    }
    boat.reset();
    second.reset();
}

// A linked marker placed beyond the frame (the map zoomed in on another place) is clipped out
// of sight, and the pointer there is not its: no hover, no click. Inside the frame it takes
// them as before, and a marker across the frame's edge takes them on its part inside only.
// Once the map is gone the marker takes the pointer everywhere again.
TEST_F(TravelMap, ALinkedObjectTakesThePointerInsideTheFrameOnly) {
    // Hovers and clicks counted.
    struct marker_object : object {
        void mouse_over() override { ++hovers; }
        void click(float, float) override { ++clicks; }
        int hovers = 0;
        int clicks = 0;
    };
    // The frame: x 312 to 712, y 234 to 534; fully zoomed in on the middle of the content,
    // the view shows x 800 to 1200, y 350 to 650 of it.
    std::unique_ptr<obj_map> map = Plain();
    map->active = map->visible = map->clickable = true;
    auto marker = std::make_unique<marker_object>();
    marker->name = "marker";
    marker->registry = &game.registry;
    game.registry.add(nullptr, marker.get());
    marker->size_set(40, 40);
    marker->clickable = true;
    ent_container layer;
    const int scene = layer.layer_add(nullptr);
    layer.entity_add(scene, map.get());
    layer.entity_add(scene, marker.get());
    mouse_state& pointer = mouse_state::get();
    pointer.reset();

    const struct {
        float world_x;  // the marker's point; it shows at x = world_x - 488
        float pointer_x;
        bool taken;
    } cases[] = {
        {1000, 512, true},   // in the middle of the frame
        {1300, 812, false},  // beyond the right edge, over the marker's place
        {1190, 710, true},   // across the edge: its part inside
        {1190, 716, false},  // and its part outside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer_x);
        Send("link_object_ext", "{obj = 'marker', x = " + std::to_string(c.world_x) + ", y = 500}");
        Send("map_zoom_set", "{z = 0}");
        Frames(*map, 1, 0);
        ASSERT_TRUE(marker->hit_test(c.pointer_x, 384));  // where the marker is placed
        EXPECT_EQ(layer.pick(c.pointer_x, 384), c.taken ? marker.get() : nullptr);
        marker->hovers = marker->clicks = 0;
        pointer.move(c.pointer_x, 384);
        layer.update();
        pointer.left_press(static_cast<int>(c.pointer_x), 384);
        layer.update();
        pointer.left_release();
        EXPECT_EQ(marker->hovers, c.taken ? 2 : 0);
        EXPECT_EQ(marker->clicks, c.taken ? 1 : 0);
        map->view.unlink(marker.get());
    }

    Send("link_object_ext", "{obj = 'marker', x = 1300, y = 500}");
    Frames(*map, 1, 0);
    layer.entity_forget(map.get());
    map.reset();
    marker->pos_set(812, 384);
    EXPECT_EQ(layer.pick(812, 384), marker.get());
    pointer.reset();
}

// An object deleted while a living map still links it (a script deleted it, or its scene
// went): the next frame lets go of it without touching it.
TEST_F(TravelMap, AnObjectDeletedWhileLinkedIsDroppedByTheNextFrame) {
    std::unique_ptr<obj_map> map = Plain();
    map->active = true;
    map->visible = true;
    auto flag = std::make_unique<object>();
    flag->name = "flag";
    flag->registry = &game.registry;
    game.registry.add(nullptr, flag.get());
    Send("link_object", "{obj = 'flag'}");
    ASSERT_EQ(map->view.links().size(), 1u);
    game.registry.remove_object(flag.get());
    flag.reset();
    Frames(*map, 2, 0.25f);
    EXPECT_TRUE(map->view.links().empty());
}

TEST_F(TravelMap, NoContentKeepsFactorOneAndTheKindMakesMaps) {
    std::unique_ptr<obj_map> map = Map(kPlainMap);
    EXPECT_EQ(map->view.min_factor, 1);
    EXPECT_EQ(map->view.factor, 1);
    EXPECT_EQ(map->view.zoom, 1);
    Seconds(*map, 1);

    entity_kind_map kinds;
    register_kind_table(kinds, puzzle_kind_table);
    std::unique_ptr<ent_2d> a = create_entity_by_kind(kinds, "map");
    std::unique_ptr<ent_2d> b = create_entity_by_kind(kinds, "map");
    ASSERT_NE(dynamic_cast<obj_map*>(a.get()), nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->kind, kKindObjMap);
}

// Tiles as the game stores them: JPEG files "<base>_<row><column>.jpg".
class MapTiles : public game_test::recorded_frame, public MapWorld {
protected:
    void Jpeg(const std::string& name, int width, int height) {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0xFF);
        ASSERT_TRUE(KS50::SaveJpegImage(("user:" + name).c_str(), 0.9f, width, height, width * 4,
                                        pixels.data()));
    }
    // The tiles of a 96 x 64 picture, "sea": a wide and a narrow column, a tall and a low row.
    void SeaTiles() {
        Jpeg("tiles/sea_0000.jpg", 64, 48);
        Jpeg("tiles/sea_0001.jpg", 32, 48);
        Jpeg("tiles/sea_0100.jpg", 64, 16);
        Jpeg("tiles/sea_0101.jpg", 32, 16);
    }
    // A 2 x 2 map of the tiles "user:tiles/<base>_RRCC.jpg" in a 48 x 32 frame with its corner
    // at (176, 134).
    std::unique_ptr<obj_map> TileMap(const std::string& base) {
        return Map(
            "{dx = 48, dy = 32, x_rational = 200, y_rational = 150, rows = 2, columns = 2,"
            " gfx_files = 'user:tiles/" +
            base + "'}");
    }
    // The screen rectangle of each draw: left, top, right, bottom.
    std::vector<std::vector<int>> Rects(obj_map& map) {
        std::vector<std::vector<int>> out;
        Drawn([&] { map.draw(); });
        for (const auto& call : device_.draws) {
            float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
            for (const auto& [px, py] : Points(call)) {
                l = std::min(l, px);
                r = std::max(r, px);
                t = std::min(t, py);
                b = std::max(b, py);
            }
            out.push_back({int(std::lround(l)), int(std::lround(t)), int(std::lround(r)),
                           int(std::lround(b))});
        }
        return out;
    }
};

TEST_F(MapTiles, TilesAssembleIntoOnePictureAndDrawOnlyWhatTheViewShows) {
    SeaTiles();
    // The frame over the 96 x 64 picture.
    std::unique_ptr<obj_map> map = TileMap("sea");
    const std::vector<ent_map::tile>& tiles = map->view.tiles();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[1].centre_x, 80);
    EXPECT_EQ(tiles[1].centre_y, 24);
    EXPECT_EQ(tiles[2].centre_y, 56);
    EXPECT_EQ(map->view.content_max_x, 96);
    EXPECT_EQ(map->view.content_max_y, 64);
    // Fully out: the whole picture at half size fills the frame.
    EXPECT_EQ(map->view.factor, 0.5f);
    map->active = true;
    map->visible = true;
    const std::vector<std::vector<int>> whole = {
        {176, 134, 208, 158}, {208, 134, 224, 158}, {176, 158, 208, 166}, {208, 158, 224, 166}};
    EXPECT_EQ(Rects(*map), whole);
    // Fully in around the centre: the view (24, 16)-(72, 48) shows the right part of the first
    // tile and the left part of the second; the lower row lies below it and is not drawn.
    map->view.zoom_set(0);
    const std::vector<std::vector<int>> centre = {{176, 134, 216, 166}, {216, 134, 224, 166}};
    EXPECT_EQ(Rects(*map), centre);
    // Panned past the edge, the view stays on the picture: (48, 32)-(96, 64) meets all four.
    map->view.origin_set(100, 100);
    const std::vector<std::vector<int>> corner = {
        {176, 134, 192, 150}, {192, 134, 224, 150}, {176, 150, 192, 166}, {192, 150, 224, 166}};
    EXPECT_EQ(Rects(*map), corner);
}

TEST_F(MapTiles, AMissingTileRepeatsTheLastFoundAndAMissingFirstTileIsEmpty) {
    Jpeg("tiles/gap_0001.jpg", 32, 48);
    Jpeg("tiles/gap_0101.jpg", 32, 16);
    std::unique_ptr<obj_map> map = TileMap("gap");
    const std::vector<ent_map::tile>& tiles = map->view.tiles();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0].texture->texture, nullptr);
    ASSERT_NE(tiles[1].texture->texture, nullptr);
    // The same picture, decoded once.
    EXPECT_EQ(tiles[2].texture->texture, tiles[1].texture->texture);
    EXPECT_EQ(map->view.content_max_x, 64);
    EXPECT_EQ(map->view.content_max_y, 64);
    EXPECT_EQ(Logged("path_helper: File not found: user:tiles/gap_0000.jpg"), 1);
    EXPECT_EQ(Logged("path_helper: File not found: user:tiles/gap_0100.jpg"), 1);
    map->active = true;
    map->visible = true;
    EXPECT_EQ(Rects(*map).size(), 3u);
}

// The view the player left is saved with the map and comes back over the loaded tiles; a saved
// view that cannot be (not a number, past the map) shows the whole map or stays on it.
TEST_F(MapTiles, TheViewComesBackFromTheSavedGameAndABadOneStaysOnTheMap) {
    SeaTiles();
    std::unique_ptr<obj_map> map = TileMap("sea");
    map->view.zoom_set(0.5f);
    map->view.origin_set(20, 10);
    const float left = map->view.view_x;
    const float top = map->view.view_y;
    const std::string text = SavedText();
    game.registry.remove_object(map.get());
    map.reset();

    std::unique_ptr<obj_map> loaded = MapFromText(text);
    ASSERT_NE(loaded, nullptr) << text;
    EXPECT_EQ(loaded->view.zoom, 0.5f) << text;
    EXPECT_EQ(loaded->view.view_x, left) << text;
    EXPECT_EQ(loaded->view.view_y, top) << text;
    game.registry.remove_object(loaded.get());

    // Fully out the view is the whole 96 x 64 picture at (0, 0).
    const struct {
        const char* saved;
        float zoom, x, y;
    } cases[] = {
        {"", 1, 0, 0},
        {"view_zoom_rational = 0/0, view_x_rational = 20, view_y_rational = 10", 1, 0, 0},
        {"view_zoom_rational = 0, view_x_rational = 1/0, view_y_rational = 10", 1, 0, 0},
        {"view_zoom_rational = 0, view_x_rational = -1/0, view_y_rational = 0/0", 1, 0, 0},
        {"view_zoom_rational = 5, view_x_rational = 20, view_y_rational = 10", 1, 0, 0},
        {"view_zoom_rational = 0, view_x_rational = 1e30, view_y_rational = -1e30", 0, 48, 0},
        {"view_zoom_rational = 0.5, view_x_rational = 20, view_y_rational = 10", 0.5f, left, top},
    };
    for (const auto& c : cases) {
        const std::string chunk = std::string(
                                      "{dx = 48, dy = 32, x_rational = 200, y_rational = "
                                      "150, rows = 2, columns = 2, gfx_files = "
                                      "'user:tiles/sea', ") +
                                  c.saved + "}";
        std::unique_ptr<obj_map> bad = Map(chunk);
        EXPECT_EQ(bad->view.zoom, c.zoom) << c.saved;
        EXPECT_EQ(bad->view.view_x, c.x) << c.saved;
        EXPECT_EQ(bad->view.view_y, c.y) << c.saved;
        game.registry.remove_object(bad.get());
    }
}

}  // namespace
