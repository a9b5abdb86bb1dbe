/*
 * Parses the scene map into rectangles, replacing earlier ones, and bypasses the base's press
 * handling.
 */
#include "game/windows/win_debug_map.h"

#include "game/model/string_helpers.h"

void win_debug_map::after_post_children_init() {
    scene_rects_ = debug_map_parse(string_read_from_file(kMapFile));
}

bool win_debug_map::OnMouseDown(const KS50::TPoint& /*point*/) {
    return false;
}
