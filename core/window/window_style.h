// TWindowStyle: the read-only view through which a window reads the attributes of its Lua
// description table while it initialises. What the description does not give comes from the
// current default style (the global "gCurrentDefaultStyle") and that style's chain of "parent"
// tables, so scripts set fonts, colours and sizes once in a style. A style is made on the stack
// over a table for one initialisation step; every reader leaves the Lua stack as it found it.
#pragma once

#include "core/text/string.h"

struct lua_State;

namespace KS50 {

class TWindowStyle {
public:
    // The description is the value at `index` of the state's stack (any type: a description
    // that is no table reads globals of the key's name instead). The state must stay alive
    // and must not run while the style is used.
    TWindowStyle(lua_State* state, int index);
    virtual ~TWindowStyle();

    TWindowStyle(const TWindowStyle&) = delete;
    TWindowStyle& operator=(const TWindowStyle&) = delete;

    // Numeric strings convert; other values read as 0.
    double GetNumber(const char* key, double fallback) const;
    // GetNumber truncated toward zero.
    int GetInt(const char* key, int fallback) const;
    // Strings and numbers as text.
    TString GetString(const char* key, const TString& fallback) const;
    // nil false, numbers true unless 0; a string logs a line and reads false.
    bool GetBool(const char* key, bool fallback) const;

    lua_State* GetState() const { return state_; }

private:
    // Pushes the value found for the key and returns true, or pushes nothing and returns false.
    bool Find(const char* key, bool withDefaults) const;

    lua_State* state_;
    int reference_;  // the description, anchored in the registry
};

}  // namespace KS50
