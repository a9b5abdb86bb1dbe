/*
 * Fills two menu columns through callbacks that give an item's text by index and act when it is
 * chosen. The macro callback reads the holder's list through a plain pointer, so list and column
 * are rebuilt together.
 */
#include "game/windows/debug_menus.h"

#include <memory>

#include "core/script/lua_function.h"
#include "game/model/debug_switches.h"

namespace {
constexpr const char* kToggleBbox = "toggle_bbox";
}  // namespace

void debug_utils_menu_cb::select(int index) {
    if (index == 0) {
        toggle_debug_bbox();
    }
}

KS50::TString debug_utils_menu_cb::item_text(int index) {
    return index == 0 ? KS50::TString(kToggleBbox) : KS50::TString();
}

void debug_macros_menu_cb::select(int index) {
    // Checked against the list as it stands now; an index outside it selects nothing.
    if (list_ == nullptr || index < 0 || index >= static_cast<int>(list_->size())) {
        return;
    }
    // A macro without a function keeps its place in the column but does nothing.
    if (KS50::TLuaFunction* function = (*list_)[index].function.get()) {
        function->Call(0);
    }
}

KS50::TString debug_macros_menu_cb::item_text(int index) {
    if (list_ == nullptr || index < 0 || index >= static_cast<int>(list_->size())) {
        return KS50::TString();
    }
    return (*list_)[index].name;
}

void build_utils_menu(menu_ent& bar) {
    bar.menu_add(kUtilsMenuTitle, std::make_unique<debug_utils_menu_cb>());
}

macro_holder::~macro_holder() {
    // The members go after this body, so the column is removed while its callback's list still
    // exists. The bar must outlive the holder.
    bar_.menu_remove(kMacrosMenuTitle);
}

void macro_holder::build_macros_menu(const KS50::TString& scene) {
    bar_.menu_remove(kMacrosMenuTitle);
    list_.clear();
    debug_macros_cb collect(&list_);
    collect_macros(script_, scene, collect, tree);
    bar_.menu_add(kMacrosMenuTitle, std::make_unique<debug_macros_menu_cb>(&list_));
}
