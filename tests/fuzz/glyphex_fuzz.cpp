// The glyphex puzzle's data as a scene file declares it and a saved game overrides it: the
// frame's list of part names (missing, repeated, the frame itself, names without "part"), its
// alpha and solved flag, and the parts' sprites with their outlines (no points, one, many,
// points and positions, turns and scales that are huge, negative or not finite). The bytes
// choose the parts, their outlines and the frame's entry from a closed vocabulary, so nothing
// loops. The puzzle is set up, checked for some frames and asked about each part.
//
// Whatever the input: no crash, the puzzle keeps one record per part name it found (never
// more than it named), and it is solved only with every part clear and inside.
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/datatype.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/object_registry.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/obj_glyphex.h"
#include "tests/fuzz/game_fuzz_support.h"

namespace {

using KS50::TString;

const char* const kNames[] = {"part_1", "part_2", "part_3", "frame", "piece", "", "part_1 part_2"};
const char* const kNumbers[] = {
    "0",   "1",    "-1",    "60",     "-60", "512", "334",  "0.5",  "2^31", "-2^31",
    "1e9", "1e30", "1e300", "-1e300", "0/0", "1/0", "-1/0", "3.25", "'12'", "{}",
};
const char* const kTextureKeys[] = {"x_rational", "y_rational", "rot_rational", "scale_x_rational",
                                    "scale_y_rational"};

// The bytes of an input, read as the vocabularies above.
struct reader : ks50_fuzz::byte_reader {
    const char* number() { return pick(kNumbers); }
    const char* name() { return pick(kNames); }
};

std::string Sprite(reader& bytes) {
    std::string text = "{ ";
    const int keys = bytes.next() % 4;
    for (int k = 0; k < keys; ++k) {
        text += bytes.pick(kTextureKeys);
        text += " = ";
        text += bytes.number();
        text += ", ";
    }
    // Mostly a few points; now and then many (a long outline is checked against every other).
    const uint8_t shape = bytes.next();
    const int points = shape < 200 ? shape % 9 : (shape - 200) * 8;
    text += "poly = { ";
    for (int p = 0; p < points; ++p) {
        text += "{ x_rational = ";
        text += bytes.number();
        text += ", y_rational = ";
        text += bytes.number();
        text += " }, ";
    }
    return text + "} }";
}

std::string Entry(reader& bytes, const char* name, bool frame) {
    std::string text = std::string("{ name = '") + name + "', ";
    if (frame) {
        text += "part_objects_objlst = '";
        const int parts = bytes.next() % 7;
        for (int p = 0; p < parts; ++p) {
            text += bytes.name();
            text += " ";
        }
        text += "', colliding_alpha_rational = ";
        text += bytes.number();
        text += ", solved = ";
        text += (bytes.next() & 1) != 0 ? "true" : "false";
        text += ", ";
    }
    text += "sprites = { ";
    const int sprites = bytes.next() % 3;
    for (int s = 0; s < sprites; ++s) {
        text += Sprite(bytes) + ", ";
    }
    return text + "} }";
}

void Bind(KS50::TScript& script, object& o, const std::string& entry) {
    script.DoLuaString(("entry = " + entry).c_str());
    std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("entry");
    if (!table) {
        return;
    }
    dt_table root;
    var_bind_callback_table binder;
    binder.current = table.get();
    binder.node = &root;
    o.declare_properties(binder);
    script.DoLuaString("entry = nil");
}

[[noreturn]] void Fail(const char* what, long long value) {
    std::fprintf(stderr, "%s: %lld\n", what, value);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KS50::TScript* script = ks50_fuzz::ScratchScript();
    reader bytes{{data, data + size}};
    object_registry registry;
    std::vector<std::unique_ptr<obj_sprite>> parts;
    const int count = 1 + bytes.next() % 4;
    for (int i = 0; i < count; ++i) {
        const char* name = bytes.name();
        auto part = (bytes.next() & 1) != 0 ? std::unique_ptr<obj_sprite>(new obj_glyphex_part())
                                            : std::make_unique<obj_sprite>();
        part->registry = &registry;
        Bind(*script, *part, Entry(bytes, name, false));
        part->init();
        registry.add(nullptr, part.get());
        parts.push_back(std::move(part));
    }
    obj_glyphex frame;
    frame.registry = &registry;
    Bind(*script, frame, Entry(bytes, "frame", true));
    frame.visible = true;
    registry.add(nullptr, &frame);
    frame.init();

    const int named = static_cast<int>(
        std::count(frame.part_objects.names.CStr(),
                   frame.part_objects.names.CStr() + frame.part_objects.names.ByteLength(), ' ') +
        1);
    if (static_cast<int>(frame.records().size()) > named) {
        Fail("more records than names", static_cast<long long>(frame.records().size()));
    }
    const bool solved_before = frame.solved;
    game_frame_time_set(0.1f);
    for (int step = 0; step < 3; ++step) {
        frame.update();
    }
    game_frame_time_set(0);
    if (frame.solved && !solved_before) {
        for (const glyphex_part_record& record : frame.records()) {
            if (frame.shape_colliding(record.part->name)) {
                Fail("solved with a part dimmed", 0);
            }
        }
    }
    for (const char* name : kNames) {
        (void)frame.shape_colliding(name);
    }
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        (void)frame.parts_collide(parts[i].get(), parts[i + 1].get());
    }
    registry.remove_object(&frame);
    for (const auto& part : parts) {
        registry.remove_object(part.get());
    }
    // The run's garbage goes within the run: a run that ends with more blocks than it began
    // with makes the fuzzer look for leaks, which costs far more than the run.
    lua_gc(script->GetState(), LUA_GCCOLLECT, 0);
    return 0;
}
