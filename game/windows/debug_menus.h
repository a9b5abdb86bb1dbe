// The debug menu bar's "Utils" column (the outline switch) and "Macros" column (the general
// macros and those of the current scene, rebuilt at every scene change).
#pragma once

#include "core/text/string.h"
#include "game/model/game_manager.h"
#include "game/model/macros.h"
#include "game/windows/menu_ent.h"

class datatype;

inline constexpr const char* kUtilsMenuTitle = "Utils";
inline constexpr const char* kMacrosMenuTitle = "Macros";

namespace KS50 {
class TScript;
}

class debug_utils_menu_cb : public menu_callback {
public:
    void select(int index) override;
    KS50::TString item_text(int index) override;
};

class debug_macros_menu_cb : public menu_callback {
public:
    explicit debug_macros_menu_cb(macro_list* list) : list_(list) {}
    // Calls the chosen macro's function with no arguments.
    void select(int index) override;
    KS50::TString item_text(int index) override;

private:
    macro_list* list_;
};

// Adds the column "Utils" to the bar.
void build_utils_menu(menu_ent& bar);

// Keeps the macro list and its column; as a manager of the board it rebuilds the column when
// the scene changes.
class macro_holder : public game_manager {
public:
    macro_holder(KS50::TScript& script, menu_ent& bar) : script_(script), bar_(bar) {}
    ~macro_holder() override;

    void build_macros_menu(const KS50::TString& scene);
    void scene_changed(const KS50::TString& scene) override { build_macros_menu(scene); }
    const macro_list& macros() const { return list_; }

    datatype* tree = nullptr;  // saved values mirrored while macros are collected

private:
    KS50::TScript& script_;
    menu_ent& bar_;
    macro_list list_;
};
