// The skip button's persistence module: the table "skip" (game_skip) with "skip_on", the
// armed action's name "f" and its recharge time "t".
#pragma once

#include "game/flow/pers_table_mod.h"

class skip_button_manager;

class skip_pers_mod : public pers_table_mod {
public:
    skip_pers_mod() : pers_table_mod("skip") {}

    void fill_table(KS50::TLuaTable& table) override;
    // An armed skip is armed again, with an empty charge. The stored name stays a name: it is
    // handed over in a table made through the script's API, never run as script text.
    void read_table(KS50::TLuaTable& table) override;

    skip_button_manager* skip = nullptr;
};
