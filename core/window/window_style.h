// TWindowStyle: the read-only view through which a window reads the attributes of its Lua
// description table while it initialises. What the description does not give comes from the
// current default style (the global "gCurrentDefaultStyle") and that style's chain of "parent"
// tables, so scripts set fonts, colours and sizes once in a style. A style is made on the stack
// over a table for one initialisation step; every reader leaves the Lua stack as it found it.
//
// Descriptions are written by hand, so a reader never fails: a value that does not convert is
// logged with the attribute, the window and the script's file and line, then read as 0 (or
// zeros, or false); a look-up whose `__index` raises is logged and reads as not found.
#pragma once

#include <cstddef>
#include <memory>

#include "core/math/vector.h"
#include "core/text/string.h"

struct lua_State;

namespace KS50 {

class TLuaFunction;
class TLuaTable;

// "file:line" of the nearest running Lua code that has a line (a description file, not the
// stripped built-in library it calls through); "?" when there is none.
TString ScriptPosition(lua_State* state);

class TWindowStyle {
public:
    // The description is the value at `index` of the state's stack (any type: a description
    // that is no table reads globals of the key's name instead). The style anchors it in the
    // state's registry until it is destroyed, so the state must outlive the style (close it
    // after), and must not run while the style is used.
    TWindowStyle(lua_State* state, int index);
    // Over the value a handle holds (not owned).
    explicit TWindowStyle(const TLuaTable& description);
    virtual ~TWindowStyle();

    TWindowStyle(const TWindowStyle&) = delete;
    TWindowStyle& operator=(const TWindowStyle&) = delete;
    // Made on the stack for one step, inside the code that runs the script: kept elsewhere, a
    // style could outlive its state and release its reference into freed memory.
    static void* operator new(std::size_t) = delete;
    static void* operator new[](std::size_t) = delete;

    // Numeric strings convert; other values log a line and read as 0.
    double GetNumber(const char* key, double fallback) const;
    // GetNumber truncated toward zero.
    int GetInt(const char* key, int fallback) const;
    // Strings and numbers as text; other values read as the empty text.
    TString GetString(const char* key, const TString& fallback) const;
    // nil false, numbers true unless 0; a string logs a line and reads false.
    bool GetBool(const char* key, bool fallback) const;
    // t[1] .. t[4] of a table; any other value logs a line and reads as zeros.
    TVec4 GetVec4(const char* key, const TVec4& fallback) const;
    // New handles on the found value (of any type), owned by the caller; null when not found.
    std::unique_ptr<TLuaTable> GetTable(const char* key) const;
    std::unique_ptr<TLuaFunction> GetFunction(const char* key) const;

    lua_State* GetState() const { return state_; }

private:
    // Pushes the value found for the key and returns true, or pushes nothing and returns false.
    bool Find(const char* key, bool withDefaults) const;
    // Pushes t[key] for the table on top (replacing it); false, with nothing pushed and the
    // table popped, when the look-up raised.
    bool Index(const char* key) const;
    // "<attribute> of window <name> (<file>:<line>)" for log lines.
    TString Describe(const char* key) const;

    lua_State* state_;
    int reference_;  // the description, anchored in the registry
};

}  // namespace KS50
