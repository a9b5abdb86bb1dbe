// Developer macros: Lua functions listed in "scenes/macros.lua" under the global table
// "macros", in the field "general" and in a field per scene, each stored under its name
// followed by "_fnc". The debug menu lists the general ones, then the current scene's.
#pragma once

#include <memory>
#include <vector>

#include "core/script/lua_function.h"
#include "core/text/string.h"
#include "game/model/std_callback.h"

class datatype;

namespace KS50 {
class TLuaTable;
class TScript;
}  // namespace KS50

inline constexpr const char* kMacrosScript = "scenes/macros.lua";

struct macro_entry {
    KS50::TString name;
    std::unique_ptr<KS50::TLuaFunction> function;  // null when the table has none
};

using macro_list = std::vector<macro_entry>;

// What the walk hands its callback before each call: the macro's name, the table it was found
// in and the matching node of the mirrored saved values (null when there is none).
class macro_walk_cb : public std_callback {
public:
    KS50::TString name;
    const KS50::TLuaTable* table = nullptr;
    datatype* node = nullptr;
};

// Appends each macro with its function to the list.
class debug_macros_cb : public macro_walk_cb {
public:
    explicit debug_macros_cb(macro_list* list) : list_(list) {}
    void call() override;

private:
    macro_list* list_;
};

void run_macros_script(KS50::TScript& script);
// Walks macros.general, then macros[scene]; for every entry whose value is not a string or a
// number, calls the callback with the key less every "_fnc". `tree` is the saved-values node
// mirrored alongside (may be null).
void collect_macros(KS50::TScript& script, const KS50::TString& scene, macro_walk_cb& callback,
                    datatype* tree = nullptr);
