// TLuaTable: a handle on a Lua table with typed reads and writes by text key and by number
// index. Every read takes the table's current contents (nothing is cached) and leaves the
// stack as it found it; a nil entry gives the caller's default, a value of another type the
// conversion's fallback. Reads and writes go through lua_gettable and lua_settable, so
// metamethods apply.
#pragma once

#include <memory>

#include "core/math/vector.h"
#include "core/script/lua_object_wrapper.h"
#include "core/text/string.h"

namespace KS50 {

class TLuaFunction;

class TLuaTable : public TLuaObjectWrapper {
public:
    // Anchors the value on top of `state`'s stack (popped). Whether it is a table is not
    // checked: the producers check where it matters.
    explicit TLuaTable(lua_State* state);
    // A second, independent anchor of the value another handle holds.
    TLuaTable(const TLuaObjectWrapper& other);  // NOLINT: copies are made from any handle
    TLuaTable(const TLuaTable& other);
    ~TLuaTable() override;

    // Pushes t[key] on the running thread and returns true when it is not nil; a nil pushes
    // nothing.
    bool PushField(const char* key) const;
    bool PushFieldAt(double index) const;

    TString GetString(const char* key, const TString& fallback) const;
    TString GetStringAt(double index, const TString& fallback) const;
    double GetNumber(const char* key, double fallback) const;
    double GetNumberAt(double index, double fallback) const;
    // Lua truth: false only for the value false; the default for nil.
    bool GetBool(const char* key, bool fallback) const;

    // New handles on a sub-value of the right type, else null.
    std::unique_ptr<TLuaFunction> GetFunction(const char* key) const;
    std::unique_ptr<TLuaTable> GetTable(const char* key) const;
    std::unique_ptr<TLuaTable> GetTable(const TString& key) const;
    std::unique_ptr<TLuaTable> GetTableAt(double index) const;
    // Entries 1 to 4 of the sub-table at `index` as floats, each defaulting to its component
    // of `fallback`; the whole default when there is no sub-table there. Colours come as
    // {r, g, b, a}.
    TVec4 GetVec4At(double index, const TVec4& fallback) const;

    void SetString(const TString& key, const TString& value);
    void SetNumber(const TString& key, double value);
    void SetBool(const TString& key, bool value);
    void SetStringAt(double index, const TString& value);
    void SetNumberAt(double index, double value);
    // t[key] = the value another handle of the same state holds.
    void SetTable(const TString& key, const TLuaObjectWrapper* value);

    // One step of a walk over the entries, in the table's own order. Start with a null key;
    // each call takes the key handle back (deleting it), stores the next one and returns the
    // value's handle, or null at the end (the key then null too).
    std::unique_ptr<TLuaObjectWrapper> Next(std::unique_ptr<TLuaObjectWrapper>* key) const;
};

// A new handle on the value at `index` (a copy of it is anchored; no type test: a missing
// argument gives a handle on nil).
std::unique_ptr<TLuaTable> lua_get_table(lua_State* state, int index);

}  // namespace KS50
