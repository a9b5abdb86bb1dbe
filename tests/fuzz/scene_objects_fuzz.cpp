// Scene entries of the game's objects whose numbers become counts and sizes (switches, bolts,
// jigsaws, maps, items, texts) or whose saved texts become state (a map's view, a coded
// message's cipher and letters), as a scene file declares them and a saved game overrides
// them: the bytes choose the object, the keys and hostile values (huge, negative, non-finite,
// at the int range's ends, texts, tables), in the entry and in the saved table. The object is
// bound from both, set up, given an angle list, stepped and written back. Whatever the input,
// every count stays within its bound: the work and memory of one object stay small; a map's
// view stays a number and a coded message's cipher one code per letter. The Lua
// is built here from a closed vocabulary, so nothing loops. Pictures are never named: a
// picture file that is missing ends the run by design (tiles and pieces are looked up first).
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/datatype.h"
#include "game/model/fh_wrapper.h"
#include "game/model/frame_time.h"
#include "game/model/object_registry.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/obj_coded.h"
#include "game/objects/obj_graphic_text.h"
#include "game/objects/obj_item.h"
#include "game/objects/obj_jigsaw.h"
#include "game/objects/obj_lightning.h"
#include "game/objects/obj_map.h"
#include "game/objects/obj_switch.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char* const kKeys[] = {
    "rot_divisions",
    "state_idx",
    "variations",
    "n_branches",
    "num_x",
    "num_y",
    "rows",
    "columns",
    "dx",
    "dy",
    "uses",
    "current_uses",
    "max_uses",
    "font_size",
    "color",
    "x_rational",
    "y_rational",
    "jag_rational",
    "max_step_length_rational",
    "end_point_x_rational",
    "max_radius_rational",
    "min_step_length_rational",
    "time_to_live_rational",
    "rot_time_rational",
    "name",
    "piece_base",
    "gfx_files",
    "halign",
    "string_str_id",
    "view_x_rational",
    "view_y_rational",
    "view_zoom_rational",
    "cipher",
    "letters",
};
const char* const kValues[] = {
    "0",
    "1",
    "-1",
    "3",
    "7",
    "64",
    "100",
    "2147483647",
    "-2147483648",
    "2^31",
    "2^63",
    "-2^63",
    "1e9",
    "1e300",
    "-1e300",
    "0/0",
    "1/0",
    "-1/0",
    "0.5",
    "4294967295",
    "0xFF00FF00",
    "'12'",
    "'abc'",
    "''",
    "true",
    "{}",
    "'user:nowhere/map'",
    "function() end",
    "'3 1 0 2'",
    "'0 0 1 2'",
    "'-1 -1 2 -1'",
    "'3 1 0 2 4'",
    "' 3  1 0 2 '",
    "'3 1 0 99999999999'",
    "'-0 +1 2 3'",
};

template <typename T, size_t N>
constexpr size_t Count(T (&)[N]) {
    return N;
}

// A table of key = value pairs from the bytes; each pair takes two of them.
std::string TableText(const uint8_t*& at, const uint8_t* end, int pairs) {
    std::string text = "{";
    // Counted by what is left, not by pointer sums: an empty input has no buffer at all.
    for (int i = 0; i < pairs && end - at >= 2; ++i, at += 2) {
        text += kKeys[at[0] % Count(kKeys)];
        text += " = ";
        text += kValues[at[1] % Count(kValues)];
        text += ", ";
    }
    return text + "}";
}

[[noreturn]] void Fail(const char* what, long long value) {
    std::fprintf(stderr, "%s: %lld\n", what, value);
    std::abort();
}

void Within(const char* what, long long value, long long low, long long high) {
    if (value < low || value > high) {
        Fail(what, value);
    }
}

// A coded message over a four-letter alphabet without its configuration file (which would
// set the alphabet from the string table).
std::unique_ptr<object> Coded() {
    auto made = std::make_unique<obj_coded>();
    made->alphabet = {"A", "B", "C", "D"};
    made->solution = {"B", "A", "D", " ", "C", "A", "B"};
    return made;
}

std::unique_ptr<object> Make(uint8_t choice) {
    switch (choice % 7) {
        case 0:
            return std::make_unique<obj_switch_2d>();
        case 1:
            return std::make_unique<obj_lightning>();
        case 2:
            return std::make_unique<obj_jigsaw>();
        case 3:
            return std::make_unique<obj_map>();
        case 4:
            return std::make_unique<obj_item>();
        case 5:
            return std::make_unique<obj_graphic_text>();
        default:
            return Coded();
    }
}

// The counts the object's kind bounds, checked after it is set up.
void CheckCounts(object& o) {
    if (auto* s = dynamic_cast<obj_switch*>(&o)) {
        Within("rot_divisions", s->rot_divisions, 0, obj_switch::kMaxRotDivisions);
        Within("angles", static_cast<long long>(s->angles.size()), 0, obj_switch::kMaxRotDivisions);
    }
    if (auto* l = dynamic_cast<obj_lightning*>(&o)) {
        Within("variations", l->variations, 0, lightning_bolt::kMaxVariations);
        Within("n_branches", l->n_branches, 0, lightning_bolt::kMaxBranches);
        Within("segments", static_cast<long long>(l->bolt.segments.size()), 0,
               static_cast<long long>(lightning_bolt::kMaxSegments));
    }
    if (auto* j = dynamic_cast<obj_jigsaw*>(&o)) {
        Within("jigsaw pieces", j->piece_count(), 0,
               obj_jigsaw::kMaxPiecesPerSide * obj_jigsaw::kMaxPiecesPerSide);
    }
    if (auto* m = dynamic_cast<obj_map*>(&o)) {
        Within("map tiles", static_cast<long long>(m->view.tiles().size()), 0,
               ent_map::kMaxTilesPerSide * ent_map::kMaxTilesPerSide);
        if (!std::isfinite(m->view.view_x) || !std::isfinite(m->view.view_y) ||
            !(m->view.zoom >= 0 && m->view.zoom <= 1)) {
            Fail("map view", 0);
        }
    }
    if (auto* c = dynamic_cast<obj_coded*>(&o)) {
        // Each letter of the message one code, two letters never one.
        Within("coded positions", static_cast<long long>(c->codes.size()), 7, 7);
        std::vector<int> letter_of(4, -1);
        for (size_t p = 0; p < c->codes.size(); ++p) {
            const int code = c->codes[p];
            Within("code", code, c->solution[p] == " " ? -1 : 0, c->solution[p] == " " ? -1 : 3);
            if (code < 0) {
                continue;
            }
            const int letter = c->solution[p].CStr()[0] - 'A';
            if (letter_of[code] != -1 && letter_of[code] != letter) {
                Fail("two letters under code", code);
            }
            letter_of[code] = letter;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KS50::TScript* script = [] {
        KS50::TFileSystemRoots roots;
        roots.working = ks50_fuzz::ScratchFolder().c_str();
        roots.user = ks50_fuzz::ScratchFolder().c_str();
        roots.assets = ks50_fuzz::ScratchFolder().c_str();
        KS50::SetFileSystemRoots(roots);
        return new KS50::TScript();
    }();
    static object_registry registry;
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    const uint8_t* at = input.data;
    const uint8_t* end = input.data + input.size;
    const int entry_pairs = at < end ? *at++ % 16 : 0;
    const std::string entry = TableText(at, end, entry_pairs);
    const std::string saved = TableText(at, end, 8);
    script->DoLuaString(
        ("entry = " + entry + " saved = " + saved + " angles = {1, 0/0, 1/0, -1e300, 'x', 3}")
            .c_str());
    std::unique_ptr<KS50::TLuaTable> entry_table = script->GetGlobalTable("entry");
    std::unique_ptr<KS50::TLuaTable> saved_table = script->GetGlobalTable("saved");
    std::unique_ptr<KS50::TLuaTable> angles = script->GetGlobalTable("angles");
    if (!entry_table || !saved_table) {
        return 0;
    }
    {
        std::unique_ptr<object> o = Make(input.choice);
        o->registry = &registry;
        dt_table root;
        var_bind_callback_table binder;
        binder.current = entry_table.get();
        binder.override_table = saved_table.get();
        binder.node = &root;
        o->declare_properties(binder);
        o->init();
        if (auto* s = dynamic_cast<obj_switch*>(o.get())) {
            s->angles_set(angles.get());
            s->angles_set(angles.get());
            s->state_set(s->state_idx);
        }
        if (auto* l = dynamic_cast<obj_lightning*>(o.get())) {
            // A step picture's width without the picture: the bolt is made as it would be.
            l->bolt.step.width = 10;
            l->bolt.generate(l->bolt.values.variations);
        }
        if (auto* item = dynamic_cast<obj_item*>(o.get())) {
            item->uses_label_update();
        }
        game_frame_time_set(0.1f);
        o->update();
        game_frame_time_set(0);
        CheckCounts(*o);
        fh_wrapper_string sink;
        root.write(sink, 0, false);
    }
    script->DoLuaString("entry = nil saved = nil angles = nil");
    return 0;
}
