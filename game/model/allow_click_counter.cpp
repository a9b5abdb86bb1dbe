/*
 * Counts click blocks up and down, logging the asking script context before each change and the
 * new count after it.
 */
#include "game/model/allow_click_counter.h"

#include "game/model/game_log.h"
#include "game/model/lua_context_debug.h"

void allow_click_counter::allow_click(bool allow) {
    lua_context_debug(kChannel,
                      allow ? "About to activate click from" : "About to deactivate click from");
    if (allow) {
        // A surplus true at zero is dropped, so it cannot cancel a later block.
        if (count_ > 0) {
            --count_;
        }
    } else {
        ++count_;
    }
    game_log(kChannel, "allow_click(%s). Amount after = %i", allow ? "true" : "false", count_);
}
