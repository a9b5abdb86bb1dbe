// A stored text of the saved game as a player's disk may hold it, read back the way a load
// reads it: run in a state of its own, with only the named table's plain values copied into
// the game's script. Whatever the input, the game's other globals stay as they were, and what
// arrives is a tree of numbers, strings, booleans and tables no deeper than the copy allows.
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/script/script.h"
#include "game/flow/saved_chunk.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Run in the game's state after each input: 1 when `t` is absent or a plain tree.
const char kCheck[] = R"(
local function plain(v, depth, seen)
    local kind = type(v)
    if kind ~= "table" then
        return kind == "number" or kind == "string" or kind == "boolean"
    end
    if depth > 64 or seen[v] then return false end
    seen[v] = true
    for key, value in pairs(v) do
        local key_kind = type(key)
        if key_kind ~= "number" and key_kind ~= "string" and key_kind ~= "boolean" then
            return false
        end
        if not plain(value, depth + 1, seen) then return false end
    end
    return true
end
function check_result(loaded)
    local count = 0
    for key in pairs(_G) do if key ~= "t" then count = count + 1 end end
    if count ~= global_count or sentinel ~= "kept" then return 0 end
    if loaded then return (type(t) == "table" and plain(t, 1, {})) and 1 or 0 end
    return t == nil and 1 or 0
end
)";

KS50::TScript& game_script() {
    static KS50::TScript* script = [] {
        auto* made = new KS50::TScript();
        made->DoLuaString(kCheck);
        made->DoLuaString("sentinel = 'kept' t = nil result = 0 loaded = false");
        made->DoLuaString(
            "global_count = 0 for _ in pairs(_G) do global_count = global_count + 1 end");
        return made;
    }();
    return *script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KS50::TScript& script = game_script();
    const bool loaded = load_saved_chunk(
        script, "game_fuzz", KS50::TString(reinterpret_cast<const char*>(data), int(size)), "t");
    script.DoLuaString(loaded ? "result = check_result(true)" : "result = check_result(false)");
    if (script.GetGlobalNumber("result") != 1) {
        std::fprintf(stderr, "the game's script holds more than a plain table\n");
        std::abort();
    }
    script.DoLuaString("t = nil");
    return 0;
}
