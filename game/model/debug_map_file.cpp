/*
 * Turns the map text into rectangles with two splits, first into lines and then into words,
 * keeping no state between calls.
 */
#include "game/model/debug_map_file.h"

#include "game/model/game_log.h"
#include "game/model/string_helpers.h"

namespace {

constexpr const char* kChannel = "debug_map";
constexpr const char* kRectWord = "rect";
constexpr std::size_t kRectWords = 6;

}  // namespace

std::vector<debug_map_rect> debug_map_parse(const KS50::TString& text) {
    KS50::TString lines_text = text;
    // Text with CR LF line ends would otherwise leave a carriage return glued to a line's last
    // word.
    lines_text.Replace("\r", "");
    const std::vector<KS50::TString> lines = split_string(lines_text, '\n');
    std::vector<debug_map_rect> rects;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::vector<KS50::TString> words = split_string(lines[n], ' ');
        if (words.empty() || words[0] != kRectWord) {
            continue;
        }
        if (words.size() < kRectWords) {
            game_log(kChannel, "Line %d: a rect needs a scene and four numbers",
                     static_cast<int>(n + 1));
            continue;
        }
        debug_map_rect rect;
        rect.scene = words[1];
        rect.x1 = words[2].ToInt();
        rect.y1 = words[3].ToInt();
        rect.x2 = words[4].ToInt();
        rect.y2 = words[5].ToInt();
        rects.push_back(rect);
    }
    return rects;
}
