/*
 * Keeps one process-wide set of switches, created at the first get.
 */
#include "game/model/debug_switches.h"

debug_switches& debug_switches::get() {
    static debug_switches switches;
    return switches;
}

void toggle_debug_bbox() {
    debug_switches::get().bbox = !debug_switches::get().bbox;
}
