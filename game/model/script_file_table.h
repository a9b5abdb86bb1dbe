// Data files that are Lua scripts defining one global table (layouts, scene groups): the file
// runs in the game's script and its table is taken.
#pragma once

#include <memory>

#include "core/text/string.h"

namespace KS50 {
class TLuaTable;
class TScript;
}  // namespace KS50

// Runs the file and returns its global table `global`; null, with a line on the channel
// naming the file as `what`, when the file does not run or leaves no such table. The global
// is cleared first, so a file that defines none never finds the one an earlier file left.
std::unique_ptr<KS50::TLuaTable> run_file_for_table(KS50::TScript& script,
                                                    const KS50::TString& file_name,
                                                    const char* global, const char* channel,
                                                    const char* what);
