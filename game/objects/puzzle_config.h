// The configuration files of the puzzles: Lua files run in the game's one global Lua state,
// whose globals the puzzle reads afterwards. Because the state is shared, a key one file leaves
// out would keep what an earlier puzzle's file gave it; the globals a puzzle reads are
// therefore cleared before its file runs.
#pragma once

#include <initializer_list>

#include "core/text/string.h"

namespace KS50 {
class TScript;
}

class object;

// The script the object's board runs its code in, else the window manager's; null without
// either.
KS50::TScript* object_script(const object& o);

// Clears the globals, then finds the file in the game folders and runs it. False (logged on
// the channel) when there is no script, no such file or the file fails.
bool puzzle_config_run(KS50::TScript* script, const KS50::TString& file,
                       std::initializer_list<const char*> globals, const char* channel);

// A number of the configuration as an int: the fraction dropped, a value outside int's range
// held at its edge.
int config_int(KS50::TScript& script, const char* global);
