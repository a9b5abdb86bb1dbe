// The game's side of the play metrics: blocks of named game-state values sent to the
// framework's game-state store as writes ("begin-" + kind = section, one write per entry,
// "end-" + kind = section), which its metrics handler turns into records. With the script
// global "verbose_metrics" = 1 each block is also copied to "user:my_metrics.txt" (appended,
// never truncated). Process-wide, main thread only.
#pragma once

#include "core/text/string.h"

class scene;

namespace KS50 {
class TScript;
}  // namespace KS50

inline constexpr const char* kMetricsFile = "user:my_metrics.txt";

// The start of a run: the version, the counters at 0, the four timed blocks, the local copy's
// switch (from the script's "verbose_metrics", none without a script) and its header.
void metrics_setup(const KS50::TString& version, KS50::TScript* script = nullptr);
void metrics_clear();
// An "add-state" key never set reads "0" from now on.
void metrics_add(const KS50::TString& command, const KS50::TString& key);
// Sends the entries built so far as one block, then sets the numeric states sent back to 0.
void metrics_command(const KS50::TString& kind, const KS50::TString& section);
void metrics_elapsed_snapshot(int minutes);
void metrics_session_record();
void metrics_scene_change_record();
// "SceneSomnarPiecesAvailable" = the active somnar pieces of the scene (nothing without one).
void metrics_scene_pieces(const scene* current);
void metrics_log_open();
// Whether blocks are copied to the local file.
bool metrics_local_log();
