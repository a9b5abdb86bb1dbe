#include "game/flow/cursor_manager.h"

cursor_manager& cursor_manager::get() {
    static cursor_manager manager;
    return manager;
}

void cursor_manager::set_cursor_by_name(const KS50::TString& name) {
    auto found = names_.find(name);
    if (found != names_.end()) {
        current_ = found->second;
    }
}
