#include "core/script/lua_file_loader.h"

#include <lua.hpp>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/script/script_limits.h"

namespace KS50 {

namespace {

constexpr char kBinaryChunkMark = '\033';
constexpr const char* kRefusedChunk = "precompiled chunks are not accepted";

int FileError(lua_State* state, const char* operation, const char* name, const char* reason) {
    lua_pushfstring(state, "cannot %s %s: %s", operation, name, reason);
    return LUA_ERRFILE;
}

bool ReadWholeFile(const char* name, std::string* bytes) {
    TFile file;
    if (!file.Open(name, 0)) {
        return false;
    }
    const int size = file.GetSize();
    if (size < 0) {
        return false;
    }
    bytes->resize(static_cast<size_t>(size));
    return size == 0 || file.Read(&(*bytes)[0], size) == size;
}

// dofile(name): runs the file and returns what it returns; errors propagate.
int DoFile(lua_State* state) {
    const char* name = luaL_optstring(state, 1, nullptr);
    const int top = lua_gettop(state);
    if (LoadLuaFile(state, name) != 0) {
        return lua_error(state);
    }
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - top;
}

// loadfile(name): the compiled function, or nil and the message.
int LoadFile(lua_State* state) {
    const char* name = luaL_optstring(state, 1, nullptr);
    if (LoadLuaFile(state, name) == 0) {
        return 1;
    }
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// The Lua-file searcher of require: tries each template of package.path with the module
// name (dots read as folder separators) and loads the first file that exists. Its texts are
// Lua's own strings on the stack: any step may raise (a refused block, a script's metatable on
// the package table), which would leave a native string behind.
int SearchLuaModule(lua_State* state) {
    const char* module = luaL_checkstring(state, 1);
    lua_settop(state, 1);
    const char* file = luaL_gsub(state, module, ".", "/");  // 2
    lua_getfield(state, LUA_ENVIRONINDEX, "path");            // 3
    const char* path = lua_tostring(state, 3);
    if (path == nullptr) {
        return luaL_error(state, "'package.path' must be a string");
    }
    lua_pushliteral(state, "");  // 4: the files tried
    for (const char* start = path;;) {
        const char* end = std::strchr(start, ';');
        const size_t length = end != nullptr ? size_t(end - start) : std::strlen(start);
        if (length > 0) {
            lua_pushlstring(state, start, length);
            const char* candidate = luaL_gsub(state, lua_tostring(state, -1), "?", file);
            lua_remove(state, -2);  // the candidate at 5
            if (FileExists(candidate)) {
                if (LoadLuaFile(state, candidate) != 0) {
                    return luaL_error(state, "error loading module '%s' from file '%s':\n\t%s",
                                      module, candidate, lua_tostring(state, -1));
                }
                return 1;
            }
            lua_pushfstring(state, "\n\tno file '%s'", candidate);
            lua_remove(state, -2);
            lua_concat(state, 2);
        }
        if (end == nullptr) {
            break;
        }
        start = end + 1;
    }
    return 1;
}

// The (nil, message) answer of the load functions, or the compiled function.
int LoadResult(lua_State* state, int status) {
    if (status == 0) {
        return 1;
    }
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// loadstring(text [, chunk name]).
int LoadString(lua_State* state) {
    size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    const char* name = luaL_optstring(state, 2, text);
    return LoadResult(state, LoadLuaText(state, text, length, name));
}

// Where `load` stands in its reader: the first piece is checked for the precompiled mark, and
// after the end the parser, which may ask again, gets the end again without the script's
// reader being called. Nothing is raised inside the parser, whose protected call would hand
// the error to the running call's handler: a refusal or the reader's own error ends the text
// and is answered once the parser is done.
struct TPieceReader {
    bool first = true;
    bool ended = false;
    bool raised = false;  // the reader's error lies in slot 3
    const char* refused = nullptr;
};

// The parser's reader for `load`: each piece of the script's reader function (stack slot 1) is
// handed on as it comes and kept in slot 3 until the next one, so the parser reads every byte
// once. Joining the pieces first would copy all that was read so far at each piece.
const char* ReadPiece(lua_State* state, void* data, size_t* size) {
    auto* reader = static_cast<TPieceReader*>(data);
    *size = 0;
    if (reader->ended) {
        return nullptr;
    }
    reader->ended = true;
    if (!lua_checkstack(state, 2)) {
        reader->refused = "stack overflow";
        return nullptr;
    }
    lua_pushvalue(state, 1);
    // The script's own call, part of its run: time spent reading counts for the script.
    TScriptLimits::MarkScriptCall();
    if (lua_pcall(state, 0, 1, 0) != 0) {
        lua_replace(state, 3);
        reader->raised = true;
        return nullptr;
    }
    if (lua_isnil(state, -1) || (lua_isstring(state, -1) && lua_objlen(state, -1) == 0)) {
        lua_pop(state, 1);
        return nullptr;
    }
    if (!lua_isstring(state, -1)) {
        lua_pop(state, 1);
        reader->refused = "reader function must return a string";
        return nullptr;
    }
    lua_replace(state, 3);
    const char* piece = lua_tolstring(state, 3, size);
    if (reader->first) {
        reader->first = false;
        if (piece[0] == kBinaryChunkMark) {
            *size = 0;
            reader->refused = kRefusedChunk;
            return nullptr;
        }
    }
    reader->ended = false;
    return piece;
}

// load(reader [, chunk name]): an empty piece or nil ends the text. What the reader raises goes
// on to load's caller; a piece that is no text comes back as (nil, message).
int Load(lua_State* state) {
    luaL_checktype(state, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(state, 2, "=(load)");
    lua_settop(state, 3);
    TPieceReader reader;
    const int status = lua_load(state, &ReadPiece, &reader, name);
    if (reader.raised) {
        lua_pushvalue(state, 3);
        // A stop goes on as it came, with no handler run for it.
        const TScriptLimits* limits = TScriptLimits::Of(state);
        return limits != nullptr && limits->IsStopped() ? TScriptLimits::RaiseBare(state)
                                                        : lua_error(state);
    }
    if (reader.refused != nullptr) {
        lua_pushnil(state);
        lua_pushstring(state, reader.refused);
        return 2;
    }
    return LoadResult(state, status);
}

int NoLoadLib(lua_State* state) {
    lua_pushnil(state);
    lua_pushliteral(state, "native modules are not loaded");
    lua_pushliteral(state, "absent");
    return 3;
}

}  // namespace

int LoadLuaFile(lua_State* state, const char* name) {
    if (name == nullptr) {
        lua_pushliteral(state, "can't open NULL filename");
        return LUA_ERRFILE;
    }
    // The file's bytes die before a failure is pushed: the push may be refused and raise.
    const char* operation = "open";
    const char* reason = nullptr;
    {
        std::string bytes;
        errno = 0;
        if (!FileExists(name) || !ReadWholeFile(name, &bytes)) {
            reason = errno != 0 ? std::strerror(errno) : "not found";
        } else {
            size_t start = 0;
            if (!bytes.empty() && bytes[0] == '#') {
                // Keep the newline so that line numbers stay right.
                start = bytes.find('\n');
                if (start == std::string::npos) {
                    start = bytes.size();
                }
            }
            if (start < bytes.size() && bytes[start] == kBinaryChunkMark) {
                operation = "read";
                reason = kRefusedChunk;
            } else {
                // Protected inside: a refusal comes back as the status, with its message.
                const std::string chunkName = std::string("@") + name;
                return luaL_loadbuffer(state, bytes.data() + start, bytes.size() - start,
                                       chunkName.c_str());
            }
        }
    }
    return FileError(state, operation, name, reason);
}

int LoadLuaText(lua_State* state, const char* bytes, unsigned long length, const char* chunkName) {
    if (length > 0 && bytes[0] == kBinaryChunkMark) {
        lua_pushstring(state, kRefusedChunk);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(state, bytes, length, chunkName);
}

void InstallLuaFileLoaders(lua_State* state) {
    const luaL_Reg loaders[] = {
        {"dofile", &DoFile},
        {"loadfile", &LoadFile},
        {"loadstring", &LoadString},
        {"load", &Load},
    };
    for (const luaL_Reg& loader : loaders) {
        lua_pushcfunction(state, loader.func);
        lua_setfield(state, LUA_GLOBALSINDEX, loader.name);
    }

    lua_getfield(state, LUA_GLOBALSINDEX, LUA_LOADLIBNAME);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    // The searcher reads package.path through its environment, the package table.
    lua_newtable(state);
    lua_getfield(state, -2, "loaders");
    lua_rawgeti(state, -1, 1);  // the preload searcher stays first
    lua_rawseti(state, -3, 1);
    lua_pop(state, 1);
    lua_pushcfunction(state, &SearchLuaModule);
    lua_pushvalue(state, -3);
    lua_setfenv(state, -2);
    lua_rawseti(state, -2, 2);
    lua_setfield(state, -2, "loaders");
    lua_pushcfunction(state, &NoLoadLib);
    lua_setfield(state, -2, "loadlib");
    lua_pushliteral(state, "");
    lua_setfield(state, -2, "cpath");
    lua_pop(state, 1);
}

}  // namespace KS50
