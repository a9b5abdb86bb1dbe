#include "game/flow/saved_chunk.h"

#include <lua.hpp>

#include <algorithm>
#include <climits>

#include "core/script/script.h"
#include "core/script/script_limits.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "pers";
// Stack slots a copy needs on either state per level of nesting, with room to spare.
constexpr int kSlotsPerLevel = 4;

// The copy runs inside lua_cpcall on the game's state (errors there are memory errors and
// unwind to it); the sandbox is only read, and its stack was grown beforehand.
struct copy_job {
    lua_State* sandbox;
    const char* table_name;
    const char* refused;  // why the copy was abandoned, or null
    bool copied;
};

bool copy_value(copy_job* job, lua_State* game, int memo, int depth);

// The sandbox table on top is pushed onto the game's stack as a new table. What arrives is a
// tree, as the serialiser writes it: a table met twice (shared, or containing itself) is
// refused, since copying and later saving it would multiply it without end.
bool copy_table(copy_job* job, lua_State* game, int memo, int depth) {
    lua_State* sandbox = job->sandbox;
    if (depth > kSavedChunkMaxDepth) {
        job->refused = "its tables nest too deep";
        return false;
    }
    const void* identity = lua_topointer(sandbox, -1);
    lua_checkstack(game, kSlotsPerLevel);
    lua_pushlightuserdata(game, const_cast<void*>(identity));
    lua_rawget(game, memo);
    const bool met_before = !lua_isnil(game, -1);
    lua_pop(game, 1);
    if (met_before) {
        job->refused = "a table appears twice in it";
        return false;
    }
    lua_pushlightuserdata(game, const_cast<void*>(identity));
    lua_pushboolean(game, 1);
    lua_rawset(game, memo);
    // Sized at once: growing a table entry by entry rehashes it again and again. The length
    // operator may name a border far beyond the entries there are; the count bounds it.
    int entries = 0;
    lua_pushnil(sandbox);
    while (lua_next(sandbox, -2) != 0) {
        lua_pop(sandbox, 1);
        ++entries;
    }
    const int sequence =
        std::min(int(std::min<std::size_t>(lua_objlen(sandbox, -1), INT_MAX)), entries);
    lua_createtable(game, sequence, entries - sequence);
    lua_pushnil(sandbox);
    while (lua_next(sandbox, -2) != 0) {
        // sandbox: ..., table, key, value. The key's copy is made from a copy on top.
        lua_pushvalue(sandbox, -2);
        const int key_type = lua_type(sandbox, -1);
        const bool key_copied =
            (key_type == LUA_TNUMBER || key_type == LUA_TSTRING || key_type == LUA_TBOOLEAN) &&
            copy_value(job, game, memo, depth);
        lua_pop(sandbox, 1);
        if (key_copied) {
            if (copy_value(job, game, memo, depth)) {
                lua_rawset(game, -3);
            } else if (job->refused != nullptr) {
                return false;
            } else {
                lua_pop(game, 1);  // a value of a kind not copied: the entry is left out
            }
        }
        lua_pop(sandbox, 1);
    }
    return true;
}

// Pushes a copy of the sandbox's top value onto the game's stack; false (nothing pushed) for
// a kind that is not copied.
bool copy_value(copy_job* job, lua_State* game, int memo, int depth) {
    lua_State* sandbox = job->sandbox;
    lua_checkstack(game, kSlotsPerLevel);
    switch (lua_type(sandbox, -1)) {
        case LUA_TNUMBER:
            lua_pushnumber(game, lua_tonumber(sandbox, -1));
            return true;
        case LUA_TBOOLEAN:
            lua_pushboolean(game, lua_toboolean(sandbox, -1));
            return true;
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* bytes = lua_tolstring(sandbox, -1, &length);
            lua_pushlstring(game, bytes, length);
            return true;
        }
        case LUA_TTABLE:
            // A failure here abandons the whole copy.
            return copy_table(job, game, memo, depth + 1);
        default:
            return false;
    }
}

// lua_cpcall's function on the game's state: the copy of the sandbox's top table becomes the
// global.
int copy_into_game(lua_State* game) {
    auto* job = static_cast<copy_job*>(lua_touserdata(game, 1));
    lua_settop(game, 0);
    lua_newtable(game);  // the sandbox tables met so far
    const int memo = lua_gettop(game);
    if (!copy_value(job, game, memo, 0) || job->refused != nullptr) {
        return 0;
    }
    KS50::SetGlobalRaw(game, job->table_name);
    job->copied = true;
    return 0;
}

bool refuse(const TString& key, const char* why) {
    game_log(kChannel, "Saved data %s not loaded: %s", key.CStr(), why);
    return false;
}

}  // namespace

bool load_saved_chunk(KS50::TScript& script, const TString& key, const TString& text,
                      const TString& table_name) {
    if (text.ByteLength() > 0 && text.CStr()[0] == LUA_SIGNATURE[0]) {
        return refuse(key, "precompiled code is not accepted");
    }
    // The bounds of the game's own scripts, tighter: a saved text is stopped and refused as a
    // script is.
    KS50::TScriptLimits limits(kSavedChunkTimeLimit, kSavedChunkMemoryCap);
    lua_State* sandbox = KS50::TScriptLimits::NewState(&limits);
    if (sandbox == nullptr) {
        return refuse(key, "no memory for its state");
    }
    bool loaded = false;
    if (luaL_loadbuffer(sandbox, text.CStr(), size_t(text.ByteLength()), "=saved data") != 0) {
        refuse(key, lua_isstring(sandbox, -1) ? lua_tostring(sandbox, -1) : "does not compile");
    } else {
        lua_newtable(sandbox);
        lua_pushvalue(sandbox, -1);
        lua_insert(sandbox, 1);  // the environment stays at 1 once the chunk has run
        lua_setfenv(sandbox, -2);
        // A run of the limits: its time and every block it asks for are bounded. What is read
        // after it runs outside any run, in the room kept for native code.
        const int status = lua_pcall(sandbox, 0, 0, 0);
        if (status != 0) {
            refuse(key, lua_isstring(sandbox, -1) ? lua_tostring(sandbox, -1) : "failed");
        } else {
            lua_pushlstring(sandbox, table_name.CStr(), size_t(table_name.ByteLength()));
            lua_rawget(sandbox, 1);
            if (!lua_istable(sandbox, -1)) {
                refuse(key, "it defines no table under its name");
            } else {
                lua_checkstack(sandbox, (kSavedChunkMaxDepth + 2) * kSlotsPerLevel);
                lua_State* game = script.GetState();
                copy_job job{sandbox, table_name.CStr(), nullptr, false};
                if (lua_cpcall(game, &copy_into_game, &job) != 0) {
                    lua_pop(game, 1);
                    refuse(key, "no memory for its copy");
                } else if (!job.copied) {
                    refuse(key, job.refused != nullptr ? job.refused : "not copied");
                }
                loaded = job.copied;
            }
        }
    }
    lua_close(sandbox);
    return loaded;
}
