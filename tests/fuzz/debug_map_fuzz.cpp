// The developer's scene map file: any bytes, as a hand-edited or truncated map may hold. Every
// rectangle read must come from its own "rect" line, with a scene name of one word.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/text/string.h"
#include "game/model/debug_map_file.h"
#include "game/model/game_log.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        game_log_console_set([](const KS50::TString&, int) {});
        return true;
    }();
    (void)quiet;
    const KS50::TString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const std::vector<debug_map_rect> rects = debug_map_parse(text);
    int lines = 1;
    for (size_t i = 0; i < size; ++i) {
        lines += data[i] == '\n' ? 1 : 0;
    }
    if (static_cast<int>(rects.size()) > lines) {
        std::abort();
    }
    for (const debug_map_rect& rect : rects) {
        if (rect.scene.Find(" ") >= 0 || rect.scene.Find("\n") >= 0) {
            std::abort();
        }
    }
    return 0;
}
