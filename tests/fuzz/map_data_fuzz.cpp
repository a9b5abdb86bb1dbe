// The travel map's data as a scene file declares it and a saved game overrides it (frame size
// and place, tile rows and columns, tile names, the trip's times, the area and the trip under
// way), then the areas and requests the scene's script sends it: areas of any numbers and
// names, trips to any index, zooms, moves, focus points, links and look-ups with numbers that
// are huge, negative or not finite, frames of play between them. The tiles name no picture
// (pictures are the image readers' to fuzz): the map's content size is chosen beside them, as
// the tiles would give it. The Lua is built from a closed vocabulary, so nothing loops.
//
// Whatever the input: no crash, the map never holds more than its one click block, and at most
// its bound of tiles.
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/files/file_index.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/datatype.h"
#include "game/model/fh_wrapper.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/object_registry.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/obj_map.h"
#include "game/objects/puzzle_kinds.h"
#include "game/objects/object.h"
#include "tests/fuzz/game_fuzz_support.h"

namespace {

using KS50::TString;

const char* const kEntryKeys[] = {
    "dx",
    "dy",
    "x_rational",
    "y_rational",
    "rows",
    "columns",
    "gfx_files",
    "cur_area",
    "zoom_time_rational",
    "moving_time_rational",
    "path_time_rational",
    "flying_to",
    "x",
    "y",
};
const char* const kValues[] = {
    "0",     "1",
    "-1",    "2",
    "100",   "400",
    "2^31",  "-2^31",
    "2^63",  "1e9",
    "1e300", "-1e300",
    "0/0",   "1/0",
    "-1/0",  "0.25",
    "'12'",  "'harbour'",
    "''",    "{}",
    "true",  "'user:nowhere/tile'",
};
const char* const kNames[] = {"'harbour'", "'tower'", "''", "5", "nil", "{}"};
const double kContentSizes[] = {0, 1, 2000, 1e6};

// The bytes of an input, read as the vocabularies above.
struct reader : ks50_fuzz::byte_reader {
    const char* value() { return pick(kValues); }
};

std::string Table(reader& bytes, int pairs) {
    std::string text = "{";
    for (int i = 0; i < pairs; ++i) {
        text += bytes.pick(kEntryKeys);
        text += " = ";
        text += bytes.value();
        text += ", ";
    }
    return text + "}";
}

std::string Area(reader& bytes) {
    std::string text = "{area = {x = ";
    text += bytes.value();
    text += ", y = ";
    text += bytes.value();
    text += ", w = ";
    text += bytes.value();
    text += ", h = ";
    text += bytes.value();
    text += ", name = ";
    text += bytes.pick(kNames);
    return text + "}}";
}

[[noreturn]] void Fail(const char* what, long long value) {
    std::fprintf(stderr, "%s: %lld\n", what, value);
    std::abort();
}

// The map's board (made once: a board costs far more than a run) and the messages the scene's
// script sends it.
struct world {
    world() {
        messages.add_to(manager);
        register_entity_kind_parents(manager);
        register_object_kind_parents(manager);
        manager.set_kind_parent(kKindObjMap, kKindObject);
    }
    void Send(KS50::TScript& script, const char* message, const std::string& args,
              const char* target = "map") {
        script.DoLuaString(("args = " + args).c_str());
        if (std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("args")) {
            manager.send(message, target, *table);
        }
        script.DoLuaString("args = nil");
    }

    board_2d game;
    message_mngr_realm manager{&game.registry};
    map_messages messages;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KS50::TScript* script = ks50_fuzz::ScratchScript();
    static world* made = new world();
    world& w = *made;
    // Whatever the previous run left blocked is no block of this map's.
    w.game.click_gate().blocks_set(0);
    reader bytes{{data, data + size}};
    object marker;
    marker.name = "marker";
    marker.registry = &w.game.registry;
    w.game.registry.add(nullptr, &marker);
    {
        const std::string entry = Table(bytes, bytes.next() % 10);
        const std::string saved = Table(bytes, bytes.next() % 6);
        script->DoLuaString(("entry = " + entry + " saved = " + saved).c_str());
        std::unique_ptr<KS50::TLuaTable> entry_table = script->GetGlobalTable("entry");
        std::unique_ptr<KS50::TLuaTable> saved_table = script->GetGlobalTable("saved");
        script->DoLuaString("entry = nil saved = nil");
        if (!entry_table || !saved_table) {
            return 0;
        }
        obj_map map;
        map.name = "map";
        map.owner_board = &w.game;
        map.registry = &w.game.registry;
        w.game.registry.add(nullptr, &map);
        dt_table root;
        var_bind_callback_table binder;
        binder.current = entry_table.get();
        binder.override_table = saved_table.get();
        binder.node = &root;
        map.declare_properties(binder);
        map.init();
        if (map.view.tiles().size() >
            size_t(ent_map::kMaxTilesPerSide) * size_t(ent_map::kMaxTilesPerSide)) {
            Fail("map tiles", static_cast<long long>(map.view.tiles().size()));
        }
        const uint8_t content = bytes.next();
        map.view.content_size_set(float(kContentSizes[content % 4]),
                                  float(kContentSizes[(content / 4) % 4]));
        map.view.zoom_set(1);

        for (int op = 0; op < 16 && bytes.more(); ++op) {
            const uint8_t choice = bytes.next();
            switch (choice % 10) {
                case 0:
                    w.Send(*script, "map_area_add", Area(bytes));
                    break;
                case 1:
                    w.Send(*script, "map_travel", std::string("{a_idx = ") + bytes.value() + "}");
                    break;
                case 2:
                    w.Send(*script, "map_check_pending_trip", "{}");
                    break;
                case 3:
                    w.Send(*script, "map_focus_at",
                           std::string("{x = ") + bytes.value() + ", y = " + bytes.value() + "}");
                    break;
                case 4:
                    w.Send(*script, "map_zoom_set", std::string("{z = ") + bytes.value() + "}");
                    break;
                case 5:
                    w.Send(*script, "map_area_enable",
                           std::string("{a_idx = ") + bytes.value() + ", enable_cmd = true}");
                    break;
                case 6:
                    w.Send(*script, (choice & 16) != 0 ? "link_object_ext" : "link_object",
                           std::string("{obj = 'marker', x = ") + bytes.value() +
                               ", y = " + bytes.value() + "}");
                    break;
                case 7:
                    w.Send(*script, "map_world_to_screen",
                           std::string("{tab = {x = ") + bytes.value() + ", y = " + bytes.value() +
                               "}}");
                    break;
                case 8:
                    w.Send(*script, (choice & 16) != 0 ? "view_reset" : "frame_pos_set",
                           std::string("{x = ") + bytes.value() + ", y = " + bytes.value() + "}");
                    break;
                default: {
                    // Frames of play: a second of them, or many.
                    const int frames = (choice & 16) != 0 ? 40 : 4;
                    game_frame_time_set(0.25f);
                    for (int f = 0; f < frames; ++f) {
                        map.update();
                        map.draw();
                    }
                    game_frame_time_set(0);
                    break;
                }
            }
            if (w.game.click_gate().blocks() > 1) {
                Fail("the map holds more than one click block", w.game.click_gate().blocks());
            }
        }
        fh_wrapper_string sink;
        root.write(sink, 0, false);
        w.game.registry.remove_object(&map);
    }
    // A map that goes on its way lets go of its trip's block.
    if (w.game.click_gate().blocks() != 0) {
        Fail("the map left a click block behind", w.game.click_gate().blocks());
    }
    w.game.registry.remove_object(&marker);
    // The run's garbage goes within the run: a run that ends with more blocks than it began
    // with makes the fuzzer look for leaks, which costs far more than the run.
    lua_gc(script->GetState(), LUA_GCCOLLECT, 0);
    return 0;
}
