// The hint button: it charges continuously and, when full, tells the player the current
// task's hint through the diary device (casual play only). Its configuration is the Lua table
// `powerhelp_conf` with the cooldown's keys and "layout".
#pragma once

#include <functional>

#include "game/flow/cooldown.h"
#include "game/flow/hint_tasks.h"

class powerhelp : public puntitos_cooldown {
public:
    static constexpr const char* kConfTable = "powerhelp_conf";
    // The current player's count of hints given.
    static constexpr const char* kHintsUsedKey = "help_tips";

    // Where the hint goes: the diary message (key, casual only).
    using message_fn = std::function<void(const KS50::TString& key, bool casual_only)>;

    // The task list, then the button over the board's overlay layer.
    void load_conf(board& owner, message_fn message);
    // The current task's hint key to the diary; nothing when every task is done, and the
    // charge stays then.
    bool use() override;

    hint_tasks tasks;
    message_fn diary_message;
};
