// Typed property figures for 500 entities of 20 mixed properties (10,000 values): binding them
// from Lua tables with their saved-state tree, beside raw Lua C API reads into plain members;
// writing the tree as saved text, beside snprintf of the same text; reading the text back
// (compile, run in an empty environment, bind), beside Lua's own compile-and-run of it.
// Run: scripts/bench bench_properties
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/datatype.h"
#include "game/model/fh_wrapper.h"
#include "game/model/saved_text.h"
#include "game/model/var_bind_callback_table.h"

namespace {

using KS50::TString;

// The Lua source in world() spells this count out as 500, so the two must change together:
// entities past 500 would have no table to read.
constexpr int kEntities = 500;
// Must stay a multiple of kKindsInTurn. Each array in entity_values holds 20 / 4 = 5 slots and the
// last property, 19, lands in slot 19 / 4 = 4; a 21st property would land in slot 5, past the end.
constexpr int kProperties = 20;
constexpr int kKindsInTurn = 4;  // int, float, string, bool

// Property i lives in the array of kind i % 4 at slot i / 4: property 6 ("p06") is kind 2, a
// string, in slot 1, so texts[1].
struct entity_values {
    int ints[kProperties / kKindsInTurn] = {};
    float floats[kProperties / kKindsInTurn] = {};
    TString texts[kProperties / kKindsInTurn];
    bool flags[kProperties / kKindsInTurn] = {};
};

// Built on the first call, which the world constructor makes before timing starts, so the timed
// loops only look names up.
const std::vector<TString>& Names() {
    static std::vector<TString> names = [] {
        std::vector<TString> list;
        for (int i = 0; i < kProperties; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "p%02d", i);
            list.push_back(name);
        }
        return list;
    }();
    return names;
}

// Gives the binder the address and type of every member in property order. One descriptor serves
// all of them, so each case must set both fields, or a value from the property before would carry
// over.
void Declare(var_bind_callback& binder, entity_values& values) {
    var_bind_desc desc;
    for (int i = 0; i < kProperties; ++i) {
        const int slot = i / kKindsInTurn;
        switch (i % kKindsInTurn) {
            case 0:
                desc.member = &values.ints[slot];
                desc.type = kVarInt;
                break;
            case 1:
                desc.member = &values.floats[slot];
                desc.type = kVarFloat;
                break;
            case 2:
                desc.member = &values.texts[slot];
                desc.type = kVarString;
                break;
            default:
                desc.member = &values.flags[slot];
                desc.type = kVarBool;
                break;
        }
        // Floats are bound under the bare name too, though their Lua key ends in "_rational"; code
        // that reads or writes that key directly adds the suffix itself.
        binder.bind(desc, Names()[i]);
    }
}

// The Lua tables: ents[i] holds each property under the key the binder reads.
struct world {
    world() {
        // The whole table comes from one generated script. Entity 3, for example, gets p00 = 3 * 1
        // = 3, p01_rational = 3 / 4 = 0.75, p02 = text "3 and p03 = false, since 3 is odd.
        std::string source = "ents = {}\nfor i = 1, 500 do\n local e = {}\n";
        for (int i = 0; i < kProperties; ++i) {
            char line[96];
            const char* name = Names()[i].CStr();
            switch (i % kKindsInTurn) {
                case 0:
                    std::snprintf(line, sizeof line, " e.%s = i * %d\n", name, i + 1);
                    break;
                case 1:
                    std::snprintf(line, sizeof line, " e.%s_rational = i / %d\n", name, i + 3);
                    break;
                case 2:
                    // The double quote sits inside a single-quoted Lua literal, so it becomes part
                    // of the value, and a writer of quoted text has to escape it.
                    std::snprintf(line, sizeof line, " e.%s = 'text \"' .. i\n", name);
                    break;
                default:
                    std::snprintf(line, sizeof line, " e.%s = i %% 2 == 0\n", name);
                    break;
            }
            source += line;
        }
        source += " ents[i] = e\nend\n";
        script.DoLuaString(source.c_str());
        ents = script.GetGlobalTable("ents");
    }
    // Binds every entity under a fresh saved-state root.
    void Bind(dt_table& root, KS50::TLuaTable& table) {
        // The binder works on the caller's tree and table through plain pointers, so both must
        // outlive this call.
        var_bind_callback_table binder;
        binder.node = &root;
        binder.current = &table;
        for (int e = 0; e < kEntities; ++e) {
            // Lua arrays start at 1, so values[0] is bound from ents[1]. leave() is paired only
            // with an enter_index() that succeeded.
            if (binder.enter_index(e + 1)) {
                Declare(binder, values[e]);
                binder.leave();
            }
        }
    }

    // Declared before ents so that it is destroyed after it: ents refers to a table in this
    // script's Lua state.
    KS50::TScript script;
    std::unique_ptr<KS50::TLuaTable> ents;
    // An int does not convert to entity_values, so the braces pick the sizing constructor: 500
    // zeroed elements, not a list of one.
    std::vector<entity_values> values{kEntities};
};

void BM_BindTypedProperties(benchmark::State& state) {
    world w;
    for (auto _ : state) {
        // A new tree each time, so building and freeing its nodes is part of the figure.
        dt_table root;
        root.name = "ents";
        w.Bind(root, *w.ents);
        benchmark::DoNotOptimize(root.indexed_count());
    }
    state.SetItemsProcessed(state.iterations() * kEntities * kProperties);
}
BENCHMARK(BM_BindTypedProperties)->Unit(benchmark::kMillisecond);

void BM_RawLuaReads(benchmark::State& state) {
    world w;
    lua_State* lua = w.script.GetState();
    for (auto _ : state) {
        // The stack holds ents, then the entity, then the value just read. Each level pops what it
        // pushed, which keeps index -1 pointing at the right table and leaves the stack level
        // after each iteration.
        w.ents->Push();
        for (int e = 0; e < kEntities; ++e) {
            lua_rawgeti(lua, -1, e + 1);
            entity_values& values = w.values[e];
            for (int i = 0; i < kProperties; ++i) {
                const int slot = i / kKindsInTurn;
                switch (i % kKindsInTurn) {
                    case 0:
                        lua_getfield(lua, -1, Names()[i].CStr());
                        values.ints[slot] = static_cast<int>(lua_tonumber(lua, -1));
                        break;
                    case 1:
                        // The key is joined on each read, so 5 floats in 500 entities put 2,500
                        // joins inside the timing.
                        lua_getfield(lua, -1, (Names()[i] + "_rational").CStr());
                        values.floats[slot] = static_cast<float>(lua_tonumber(lua, -1));
                        break;
                    case 2: {
                        lua_getfield(lua, -1, Names()[i].CStr());
                        size_t length = 0;
                        const char* text = lua_tolstring(lua, -1, &length);
                        values.texts[slot] = TString(text, static_cast<int>(length));
                        break;
                    }
                    default:
                        lua_getfield(lua, -1, Names()[i].CStr());
                        values.flags[slot] = lua_toboolean(lua, -1) != 0;
                        break;
                }
                lua_pop(lua, 1);
            }
            lua_pop(lua, 1);
        }
        lua_pop(lua, 1);
    }
    state.SetItemsProcessed(state.iterations() * kEntities * kProperties);
}
BENCHMARK(BM_RawLuaReads)->Unit(benchmark::kMillisecond);

// Also leaves root filled and w.values bound, which callers rely on: BM_WriteSavedText writes that
// same tree again, and BM_SnprintfSameText prints those members.
std::string SavedText(world& w, dt_table& root) {
    root.name = "ents";
    w.Bind(root, *w.ents);
    fh_wrapper_string sink;
    root.write(sink, 0, false);
    return std::string(sink.buffer(), sink.used());
}

void BM_WriteSavedText(benchmark::State& state) {
    world w;
    dt_table root;
    // Called for the tree it fills; the text is dropped, so the loop times writing without
    // binding.
    SavedText(w, root);
    size_t bytes = 0;
    for (auto _ : state) {
        fh_wrapper_string sink;
        root.write(sink, 0, false);
        bytes = sink.used();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WriteSavedText)->Unit(benchmark::kMillisecond);

// The same text made by snprintf from the plain members.
void BM_SnprintfSameText(benchmark::State& state) {
    world w;
    dt_table root;
    // Fills w.values for the loop below, and its length is the base of "bytes_vs_saved".
    const std::string expected = SavedText(w, root);
    std::string out;
    for (auto _ : state) {
        // A new buffer per save, as the sink starts with one.
        out = std::string();
        out += "ents = {\n";
        char line[256];
        for (const entity_values& values : w.values) {
            out += "\t{\n";
            for (int i = 0; i < kProperties; ++i) {
                const int slot = i / kKindsInTurn;
                const char* name = Names()[i].CStr();
                switch (i % kKindsInTurn) {
                    case 0:
                        std::snprintf(line, sizeof line, "\t\t%s = %d,\n", name, values.ints[slot]);
                        break;
                    case 1:
                        // %f prints six decimals, so entity 1's 1 / 4 comes out as 0.250000.
                        std::snprintf(line, sizeof line, "\t\t%s_rational = %f,\n", name,
                                      static_cast<double>(values.floats[slot]));
                        break;
                    case 2:
                        std::snprintf(line, sizeof line, "\t\t%s = \"%s\",\n", name,
                                      values.texts[slot].CStr());
                        break;
                    default:
                        std::snprintf(line, sizeof line, "\t\t%s = %s,\n", name,
                                      values.flags[slot] ? "true" : "false");
                        break;
                }
                out += line;
            }
            out += "\t},\n";
        }
        out += "}\n";
        benchmark::DoNotOptimize(out.data());
    }
    // Names sort as written and texts hold one quote each, so only the escapes differ.
    state.counters["bytes_vs_saved"] = static_cast<double>(out.size()) / expected.size();
    state.SetBytesProcessed(state.iterations() * out.size());
}
BENCHMARK(BM_SnprintfSameText)->Unit(benchmark::kMillisecond);

void BM_ReadBackSavedText(benchmark::State& state) {
    world w;
    dt_table first;
    const std::string text = SavedText(w, first);
    lua_State* lua = w.script.GetState();
    for (auto _ : state) {
        std::unique_ptr<KS50::TLuaTable> env =
            saved_text_run(lua, text.data(), text.size(), "=saved");
        // The text assigns ents in the environment it ran in, so the table is fetched from there
        // and not from the script's globals.
        std::unique_ptr<KS50::TLuaTable> ents = env->GetTable("ents");
        dt_table root;
        root.name = "ents";
        // Binds over the members SavedText already filled, so the same storage is reused in each
        // iteration.
        w.Bind(root, *ents);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ReadBackSavedText)->Unit(benchmark::kMillisecond);

void BM_LuaCompileAndRun(benchmark::State& state) {
    world w;
    dt_table first;
    const std::string text = SavedText(w, first);
    lua_State* lua = w.script.GetState();
    for (auto _ : state) {
        // The leading "=" makes Lua use the rest of the chunk name as it stands in messages.
        luaL_loadbuffer(lua, text.data(), text.size(), "=saved");
        // Runs in the script's own globals, so each iteration replaces the global ents, and
        // collecting the old tables can fall within the timing. The call takes the loaded function
        // off the stack and asks for no results.
        lua_pcall(lua, 0, 0, 0);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_LuaCompileAndRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
