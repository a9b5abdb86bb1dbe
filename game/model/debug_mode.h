// The developer flag: fixed at start-up, true only in developer runs. Debug-only tools (the
// log's console and file, message tracing, the realm check) look at it.
#pragma once

bool debug_mode();
// Start-up (and tests) only.
void debug_mode_set(bool on);
