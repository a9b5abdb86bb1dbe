#include "game/flow/cursor_manager.h"

#include <memory>

#include "core/script/lua_table.h"
#include "core/script/script.h"

cursor_manager& cursor_manager::get() {
    static cursor_manager manager;
    return manager;
}

void cursor_manager::load_conf(KS50::TScript& script) {
    script.DoFile(kConfigFile);
    std::unique_ptr<KS50::TLuaTable> pointers = script.GetGlobalTable("pointers");
    if (pointers != nullptr) {
        for (int i = kFirstImage; std::unique_ptr<KS50::TLuaTable> entry = pointers->GetTableAt(i);
             ++i) {
            names_[entry->GetString("name", "")] = i;
        }
    }
    set_cursor(kSystemPointer);
}

void cursor_manager::set_cursor_by_name(const KS50::TString& name) {
    auto found = names_.find(name);
    if (found == names_.end()) {
        found = names_.emplace(name, kNoPointer).first;
    }
    current_ = found->second;
}
