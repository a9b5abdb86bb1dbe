/*
 * Builds, toggles and tears down one shared set of developer tools. The log's console hook holds a
 * plain pointer to the console, so it is set after the console is made and cleared before the
 * console goes. The visibility switch lives apart from the tools and can be toggled without them.
 */
#include "game/windows/debug_tools.h"

#include "core/files/file_index.h"
#include "core/script/script.h"
#include "core/text/text_graphic.h"
#include "game/model/debug_switches.h"
#include "game/model/game_log.h"
#include "game/model/object_sound.h"
#include "game/windows/console.h"
#include "game/windows/menu_ent.h"

namespace {

constexpr int kLabelWidth = 400;
constexpr int kLabelHeight = 200;
constexpr int kLabelFontSize = 15;
const KS50::TColor kLabelColor(1.0f, 0.0f, 1.0f, 1.0f);  // 0xff00ff
constexpr const char* kDebugClickSound = "sounds/general/debug_click.ogg";

}  // namespace

debug_tools_state& debug_tools() {
    // Made on the first call and kept until the process ends; the tools inside come and go with
    // init and shutdown.
    static debug_tools_state state;
    return state;
}

void debug_tools_init(KS50::TScript& script) {
    debug_tools_state& tools = debug_tools();
    tools.debug_console = std::make_unique<console>(&script);
    tools.menu_bar = std::make_unique<menu_ent>();
    tools.debug_console->layout();
    tools.debug_console->background_set(kDebugBackground);
    tools.debug_console->place_at_bottom();
    // Switch and console both start closed, so the first toggle_console opens the console.
    debug_switches::get().console_visible = false;
    tools.debug_console->active_set(false);
    tools.menu_bar->init();
    debug_switches::get().pointer_overlay = false;
    tools.pointer_label.reset(KS50::TTextGraphic::Create(KS50::TString(), kLabelWidth, kLabelHeight,
                                                         0, KS50::TString(), kLabelFontSize,
                                                         kLabelColor));
    tools.fatal_title = "Fatal";
    tools.fatal_buttons = {"Ok"};
    // A plain pointer for the hook to capture, valid only until shutdown resets the console.
    console* shown = tools.debug_console.get();
    game_log_console_set(
        [shown](const KS50::TString& line, int color) { shown->add_line(line, color); });
    debug_file_output_set(script.GetGlobalNumber("debug_file_output") == 1);
    KS50::FileDelete(kDebugOutputFile);
    debug_click_sound().load(kDebugClickSound, false);
}

void debug_tools_shutdown() {
    debug_tools_state& tools = debug_tools();
    // Cleared first, or a line logged during the rest of the tear-down could reach a destroyed
    // console.
    game_log_console_set(nullptr);
    // A console destroyed while open gives back its key level and text capture. The pointers are
    // null afterwards, so a second call finds no tools to delete.
    tools.debug_console.reset();
    tools.menu_bar.reset();
    tools.pointer_label.reset();
    debug_click_sound().clear();
}

void toggle_console() {
    debug_tools_state& tools = debug_tools();
    debug_switches& switches = debug_switches::get();
    // The tools are set from the switch rather than flipped one by one, so console and bar cannot
    // drift apart.
    switches.console_visible = !switches.console_visible;
    if (tools.debug_console != nullptr) {
        tools.debug_console->active_set(switches.console_visible);
    }
    if (tools.menu_bar != nullptr) {
        tools.menu_bar->show_set(switches.console_visible);
    }
}
