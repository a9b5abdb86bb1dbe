/*
 * Settles the glyphex page once, at initialisation, by hiding or disabling script-made children
 * according to two separate flags per part, enabled and solved.
 */
#include "game/windows/win_ipad_glyphex.h"

#include "core/text/format.h"
#include "game/flow/game_vars.h"

win_ipad_glyphex::~win_ipad_glyphex() = default;

void win_ipad_glyphex::after_post_children_init() {
    const game_vars& vars = game_vars::get();
    for (int part = 1; part <= kParts; ++part) {
        const bool enabled = vars.glyphex_is_enabled_part(part);
        if (!enabled) {
            show_child(KS50::Format(kGroupFormat, part), false);
        }
        // Tested apart from the enabled flag, so a part still hidden gets its button or light
        // settled too.
        if (vars.glyphex_is_solved_part(part)) {
            enable_child(KS50::Format(kButtonFormat, part), false);
        } else {
            show_child(KS50::Format(kLightFormat, part), false);
        }
        if (part == kParts && !enabled) {
            show_child(kLast, false);
        }
    }
    win_ipad_app::after_post_children_init();
}
