// The developer's overview map of the scenes: a text file, one entry per line, words split at
// every blank. A line "rect <scene> <x1> <y1> <x2> <y2>" places one scene on the map (each
// number from its leading digits, 0 without any); other lines are ignored. A "rect" line with
// fewer than six words is skipped with a log line naming its line number.
#pragma once

#include <vector>

#include "core/text/string.h"

struct debug_map_rect {
    KS50::TString scene;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// The scene rectangles of the map text, in file order.
std::vector<debug_map_rect> debug_map_parse(const KS50::TString& text);
