// `mod_lv`, the persistence module of the game-wide level table (`lv_name` + "_g", lv_g for the
// board): whatever the game's scripts keep there across levels. It is read from storage at most
// once per save: a load after a load leaves the table the scripts have since changed.
#pragma once

#include "core/text/string.h"
#include "game/flow/pers_manager.h"

class mod_lv : public pers_mod {
public:
    static constexpr const char* kName = "lv";

    // The table becomes empty and the next load reads storage again.
    void reset() override;
    int load() override;
    int save_step() override;

    // `lv_name` + "_g".
    KS50::TString table_name() const;

    bool load_pending = true;
};
