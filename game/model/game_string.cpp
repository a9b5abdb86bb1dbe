/*
 * Looks up display texts in one shared table, which is held by plain pointer and so must outlive
 * its use here.
 */
#include "game/model/game_string.h"

#include "core/text/string_table.h"
#include "game/model/text_escape.h"

namespace {
const KS50::TStringTable* gTable = nullptr;
}

void game_string_table_set(const KS50::TStringTable* table) {
    gTable = table;
}

KS50::TString game_string(const KS50::TString& id, const KS50::TString& a, const KS50::TString& b,
                          const KS50::TString& c) {
    if (gTable == nullptr) {
        return id;
    }
    // Escapes are resolved after the parameters are inserted, so a backslash sequence inside a
    // parameter is converted too.
    return text_unescape_backslash(gTable->GetString(id, a, b, c));
}

bool game_string_exists(const KS50::TString& id) {
    return gTable != nullptr && gTable->Contains(id);
}
