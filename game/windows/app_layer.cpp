#include "game/windows/app_layer.h"

#include "game/model/debug_mode.h"
#include "game/model/math_functions.h"
#include "game/model/path_helper.h"
#include "game/windows/debug_tools.h"

void app_layer_init(KS50::TScript& script) {
    if (path_helper::default_slot() == 0) {
        path_helper::init();
    }
    register_math_functions(script);
    if (debug_mode()) {
        debug_tools_init(script);
    }
}

void app_layer_shutdown() {
    debug_tools_shutdown();
}
