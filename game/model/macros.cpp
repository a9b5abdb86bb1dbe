/*
 * Walks the Lua macro tables and feeds one callback object an entry at a time. collect_macros
 * takes the general table before the scene's and steps through the mirrored saved nodes in
 * parallel, and Walk refills the callback's fields before each call. The macros script has to run
 * first: without the global table nothing is visited.
 */
#include "game/model/macros.h"

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/datatype.h"

using KS50::TString;

namespace {

constexpr const char* kFunctionSuffix = "_fnc";

datatype* ChildNamed(datatype* node, const TString& name) {
    auto* table = dynamic_cast<dt_table*>(node);
    return table != nullptr ? table->child_named(name) : nullptr;
}

void Walk(const KS50::TLuaTable& table, datatype* node, macro_walk_cb& callback) {
    std::unique_ptr<KS50::TLuaObjectWrapper> key;
    while (std::unique_ptr<KS50::TLuaObjectWrapper> value = table.Next(&key)) {
        if (value->IsString()) {
            continue;
        }
        TString name = key->ToString();
        name.Replace(kFunctionSuffix, "");
        // The callback object is reused for every entry, and its table pointer is borrowed from a
        // wrapper that collect_macros destroys after the walk, so call() must not keep it.
        callback.name = name;
        callback.table = &table;
        callback.node = ChildNamed(node, name);
        callback.call();
    }
}

}  // namespace

void debug_macros_cb::call() {
    if (list_ == nullptr || table == nullptr) {
        return;
    }
    // Walk has cut the suffix off, so it goes back on for the lookup: key "heal_fnc" becomes name
    // "heal" and is fetched as "heal_fnc".
    const TString key = name + kFunctionSuffix;
    list_->push_back(macro_entry{name, table->GetFunction(key.CStr())});
}

void run_macros_script(KS50::TScript& script) {
    script.DoFile(kMacrosScript);
}

void collect_macros(KS50::TScript& script, const TString& scene, macro_walk_cb& callback,
                    datatype* tree) {
    std::unique_ptr<KS50::TLuaTable> macros = script.GetGlobalTable("macros");
    if (macros == nullptr) {
        return;
    }
    datatype* node = ChildNamed(tree, "macros");
    if (std::unique_ptr<KS50::TLuaTable> general = macros->GetTable("general")) {
        Walk(*general, ChildNamed(node, "general"), callback);
    }
    if (std::unique_ptr<KS50::TLuaTable> own = macros->GetTable(scene)) {
        Walk(*own, ChildNamed(node, scene), callback);
    }
}
