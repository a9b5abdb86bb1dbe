// How entity kinds declare their script-visible properties: one descriptor per property,
// handed with its name to a visitor. The visitor decides what happens (the table binder reads
// values from Lua tables and records the saved-state tree).
#pragma once

#include <climits>

#include "core/text/string.h"

class object_registry;

namespace KS50 {
class TLuaTable;
}

// Type codes of properties and message arguments.
enum var_type {
    kVarInt = 1,
    kVarFloat = 2,
    kVarString = 3,
    kVarBool = 4,
    kVarTable = 5,
    kVarFunction = 6,
    kVarGameString = 7,
    kVarObjectList = 8,
    kVarObject = 9,
    kVarLuaTable = 10,
};

// Key suffixes by type; a saved text and the binder must agree on them.
inline constexpr const char* kSuffixRational = "_rational";
inline constexpr const char* kSuffixFunction = "_fnc";
inline constexpr const char* kSuffixFunctionText = "_fnc_text";
inline constexpr const char* kSuffixStringId = "_str_id";
inline constexpr const char* kSuffixObject = "_obj";
inline constexpr const char* kSuffixObjectList = "_objlst";

struct var_bind_desc {
    void* member = nullptr;
    int type = 0;
    const char* help = nullptr;
    KS50::TString default_text;
    // Codes 8 and 9: where the referenced objects' names are resolved.
    object_registry* context = nullptr;
    bool documentation = true;
    bool always_write = false;
    // Code 1: the range the number is held to as it is read (a count that allocates or loops,
    // a size), and whether it is a packed colour, whose alpha byte makes it pass the int range.
    int low = INT_MIN;
    int high = INT_MAX;
    bool color = false;
};

class var_bind_callback {
public:
    virtual ~var_bind_callback() = default;
    virtual void bind_index(const var_bind_desc& desc, int index) = 0;
    virtual void bind(const var_bind_desc& desc, const KS50::TString& name) = 0;
    // False when there is no such sub-table: the visitor has already returned to the parent
    // and the caller declares nothing and does not call leave.
    virtual bool enter_index(int index) = 0;
    virtual bool enter(const KS50::TString& name) = 0;
    virtual void leave() = 0;
    virtual bool get_mode() = 0;
};

KS50::TString lua_get_suffixed_string(const KS50::TLuaTable& table, const KS50::TString& name,
                                      const char* suffix, const KS50::TString& fallback);
