#include "game/model/allow_click_counter.h"

#include "game/model/game_log.h"

void allow_click_counter::allow_click(bool allow) {
    if (allow) {
        if (blocks_ > 0) {
            --blocks_;
        }
    } else {
        ++blocks_;
    }
    game_log("allow_click", "allow_click(%s). Amount after = %i", allow ? "true" : "false",
             blocks_);
}
