// Display texts of string-table ids: the process-wide string table, fetched once at start-up.
#pragma once

#include "core/text/string.h"

namespace KS50 {
class TStringTable;
}

// The table lookups go to; null until start-up sets it (lookups then give the id itself).
void game_string_table_set(const KS50::TStringTable* table);
// The text of the id with up to three parameters inserted, its backslash escapes turned into
// characters.
KS50::TString game_string(const KS50::TString& id, const KS50::TString& a = KS50::TString(),
                          const KS50::TString& b = KS50::TString(),
                          const KS50::TString& c = KS50::TString());
// Whether the table has the id (no table: false), asked without a missing-label log line.
bool game_string_exists(const KS50::TString& id);
