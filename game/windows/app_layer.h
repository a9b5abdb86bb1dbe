// The game's application layer: what start-up adds to the framework's script (the math and
// bit globals) and, in debug runs, the debug tools; shutdown takes the tools down again.
#pragma once

namespace KS50 {
class TScript;
}

void app_layer_init(KS50::TScript& script);
void app_layer_shutdown();
