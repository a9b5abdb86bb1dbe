// The debug tools of developer runs: the console that shows the game's log lines and runs
// typed Lua, the menu bar, the pointer label and the fatal requester's texts. They exist only
// between `debug_tools_init` and `debug_tools_shutdown`, and only in debug mode.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"

class console;
class menu_ent;

namespace KS50 {
class TScript;
class TTextGraphic;
}  // namespace KS50

inline constexpr const char* kDebugBackground = "misc/debug_background.jpg";

struct debug_tools_state {
    std::unique_ptr<console> debug_console;
    std::unique_ptr<menu_ent> menu_bar;
    std::unique_ptr<KS50::TTextGraphic> pointer_label;
    KS50::TString fatal_title;
    std::vector<KS50::TString> fatal_buttons;
};

debug_tools_state& debug_tools();
// Builds the tools for the game's main script; reads its `debug_file_output` (1 turns the
// debug file on) and starts a new "user:debug_output.txt".
void debug_tools_init(KS50::TScript& script);
void debug_tools_shutdown();
// Opens or closes the console, with the menu bar.
void toggle_console();
