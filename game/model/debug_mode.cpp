/*
 * Holds one process-wide flag that reads false until debug_mode_set changes it.
 */
#include "game/model/debug_mode.h"

namespace {
bool gDebugMode = false;
}

bool debug_mode() {
    return gDebugMode;
}

void debug_mode_set(bool on) {
    gDebugMode = on;
}
