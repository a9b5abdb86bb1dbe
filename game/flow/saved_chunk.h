// Stored texts never run in the game's own script: a saved game is data the player's disk
// holds, and anyone may have written it. A stored text is compiled as text (precompiled code
// is refused) in a Lua state of its own without libraries, in an empty environment, with its
// memory and its time bounded as the game's scripts are (core/script/script_limits.h); only
// the table it defines under the expected name is copied into the game's script, and of that
// only numbers, strings, booleans and tables.
#pragma once

#include <cstddef>

#include "core/text/string.h"

namespace KS50 {
class TScript;
}

// Limits of a stored text's run. Far above what a real save needs (texts of a few hundred
// KiB, read in a few milliseconds), far below what would hurt the game. The time is processor
// time, so that the machine's load never decides a text's fate.
inline constexpr std::size_t kSavedChunkMemoryCap = 64u * 1024 * 1024;
inline constexpr double kSavedChunkTimeLimit = 1.0;
// Tables nest at most this deep in the copy (and in what the serialiser writes).
inline constexpr int kSavedChunkMaxDepth = 64;

// Runs the stored text apart and sets the game's global `table_name` to a copy of the table the
// text leaves under that name. False, with a line on "pers" naming the key, when the text is
// precompiled, does not compile, fails, breaks a limit or defines no such table; the game's
// global is then left as it was.
bool load_saved_chunk(KS50::TScript& script, const KS50::TString& key, const KS50::TString& text,
                      const KS50::TString& table_name);
