// Stored texts never run in the game's own script: a saved game is data the player's disk
// holds, and anyone may have written it. A stored text is compiled as text (precompiled code
// is refused) in a Lua state of its own without libraries, in an empty environment, with its
// memory, its instructions and its time capped; only the table it defines under the expected name
// is copied into the game's script, and of that only numbers, strings, booleans and tables.
#pragma once

#include <chrono>
#include <cstddef>

#include "core/text/string.h"

namespace KS50 {
class TScript;
}

// Limits of a stored text's run. Far above what a real save needs (texts of a few hundred
// KiB), far below what would hurt the game.
inline constexpr std::size_t kSavedChunkMemoryCap = 64u * 1024 * 1024;
inline constexpr int kSavedChunkInstructionLimit = 10'000'000;
inline constexpr std::chrono::milliseconds kSavedChunkTimeLimit{1000};
// Tables nest at most this deep in the copy (and in what the serialiser writes).
inline constexpr int kSavedChunkMaxDepth = 64;

// The clock the time limit reads: the steady clock, unless a test puts one of its own here (a
// clock that moves only when the test says keeps a run's verdict off the machine's load).
// Returns the clock it replaces; null puts the steady clock back.
using saved_chunk_clock = std::chrono::steady_clock::time_point (*)();
saved_chunk_clock saved_chunk_clock_set(saved_chunk_clock clock);

// Runs the stored text apart and sets the game's global `table_name` to a copy of the table the
// text leaves under that name. False, with a line on "pers" naming the key, when the text is
// precompiled, does not compile, fails, breaks a limit or defines no such table; the game's
// global is then left as it was.
bool load_saved_chunk(KS50::TScript& script, const KS50::TString& key, const KS50::TString& text,
                      const KS50::TString& table_name);
