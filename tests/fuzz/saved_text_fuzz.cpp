// Saved Lua text as a player's file may hold it: run the way a save is read back (in an empty
// environment, on a state whose memory and instruction count are capped so a hostile loop or
// table ends), the typed properties of a small entity kind bound from what it left in "ents",
// and the bound values written again. Whatever the input, the written text must load and run,
// leave nothing but "ents", and read back to the same text.
#include <lua.hpp>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/script/lua_table.h"
#include "game/model/datatype.h"
#include "game/model/fh_wrapper.h"
#include "game/model/obj_ref.h"
#include "game/model/saved_text.h"
#include "game/model/var_bind_callback_table.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kMemoryCap = 16 << 20;
constexpr int kInstructionCap = 2000000;
constexpr int kHookStep = 100;
// Few instructions can still take long when each calls a library function that builds a large
// string: the run also ends after this much time.
constexpr auto kTimeCap = std::chrono::seconds(1);
constexpr int kEntities = 3;

// Only the input's own run is capped: what it bound is then written and read back freely.
struct capped_memory {
    size_t used = 0;
    size_t cap = kMemoryCap;
};

void* Allocate(void* context, void* block, size_t old_size, size_t new_size) {
    auto* memory = static_cast<capped_memory*>(context);
    if (new_size == 0) {
        memory->used -= old_size;
        std::free(block);
        return nullptr;
    }
    if (new_size > old_size && memory->used + (new_size - old_size) > memory->cap) {
        return nullptr;  // Lua raises a memory error
    }
    void* grown = std::realloc(block, new_size);
    if (grown != nullptr) {
        memory->used = memory->used - old_size + new_size;
    }
    return grown;
}

int steps = 0;
std::chrono::steady_clock::time_point deadline;

void CountSteps(lua_State* state, lua_Debug*) {
    steps += kHookStep;
    if (steps > kInstructionCap) {
        luaL_error(state, "too many steps");
    }
    if (std::chrono::steady_clock::now() > deadline) {
        luaL_error(state, "too long");
    }
}

// An entity kind with one property of every kind a save writes, keys that are not Lua names
// among them, a sub-table and a list of unnamed floats.
struct record {
    int count = 0;
    float speed = 0;
    KS50::TString title;
    KS50::TString reserved;
    KS50::TString spaced;
    bool shown = false;
    obj_ref target;
    obj_list_ref group;
    float corners[3] = {};
    int depth = 0;
};

void Declare(var_bind_callback& binder, record& r) {
    const struct {
        void* member;
        int type;
        const char* name;
    } properties[] = {
        {&r.count, kVarInt, "count"},      {&r.speed, kVarFloat, "speed"},
        {&r.title, kVarString, "title"},   {&r.reserved, kVarString, "end"},
        {&r.spaced, kVarString, "a key"},  {&r.shown, kVarBool, "shown"},
        {&r.target, kVarObject, "target"}, {&r.group, kVarObjectList, "group"},
    };
    var_bind_desc desc;
    for (const auto& property : properties) {
        desc.member = property.member;
        desc.type = property.type;
        binder.bind(desc, property.name);
    }
    if (binder.enter("corners")) {
        desc.type = kVarFloat;
        for (int i = 0; i < 3; ++i) {
            desc.member = &r.corners[i];
            binder.bind_index(desc, i + 1);
        }
        if (binder.enter("inner")) {
            desc.member = &r.depth;
            desc.type = kVarInt;
            binder.bind(desc, "depth");
            binder.leave();
        }
        binder.leave();
    }
}

// Binds the entities of the environment's "ents" and writes them; empty when there is none.
std::string BindAndWrite(const KS50::TLuaTable& environment, record* records) {
    std::unique_ptr<KS50::TLuaTable> ents = environment.GetTable("ents");
    if (!ents) {
        return std::string();
    }
    dt_table root;
    root.name = "ents";
    var_bind_callback_table binder;
    binder.node = &root;
    binder.current = ents.get();
    binder.force = true;
    for (int e = 0; e < kEntities; ++e) {
        if (binder.enter_index(e + 1)) {
            Declare(binder, records[e]);
            binder.leave();
        }
    }
    fh_wrapper_string sink;
    root.write(sink, 0, false);
    return std::string(sink.buffer(), sink.used());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    capped_memory memory;
    lua_State* state = lua_newstate(&Allocate, &memory);
    if (state == nullptr) {
        return 0;
    }
    // The libraries a game script state has: a save must not reach them from its empty
    // environment, but string methods stay reachable through the strings' metatable.
    luaL_openlibs(state);
    lua_sethook(state, &CountSteps, LUA_MASKCOUNT, kHookStep);
    steps = 0;
    deadline = std::chrono::steady_clock::now() + kTimeCap;
    {
        std::unique_ptr<KS50::TLuaTable> first =
            saved_text_run(state, reinterpret_cast<const char*>(data), size, "=save");
        lua_sethook(state, nullptr, 0, 0);
        memory.cap = SIZE_MAX;
        if (first) {
            record records[kEntities];
            const std::string written = BindAndWrite(*first, records);
            if (!written.empty()) {
                KS50::TString error;
                std::unique_ptr<KS50::TLuaTable> second =
                    saved_text_run(state, written.data(), written.size(), "=written", &error);
                if (!second) {
                    std::fprintf(stderr, "written text fails: %s\n%s\n", error.CStr(),
                                 written.c_str());
                    std::abort();
                }
                // Nothing but the one table: no value of the input escaped its string.
                second->Push();
                lua_pushnil(state);
                while (lua_next(state, -2) != 0) {
                    lua_pop(state, 1);
                    if (lua_type(state, -1) != LUA_TSTRING ||
                        std::strcmp(lua_tostring(state, -1), "ents") != 0) {
                        std::fprintf(stderr, "written text set another global\n%s\n",
                                     written.c_str());
                        std::abort();
                    }
                }
                lua_pop(state, 1);
                record again[kEntities];
                const std::string rewritten = BindAndWrite(*second, again);
                if (rewritten != written) {
                    std::fprintf(stderr, "read back differently:\n%s\n---\n%s\n", written.c_str(),
                                 rewritten.c_str());
                    std::abort();
                }
            }
        }
    }
    lua_close(state);
    return 0;
}
