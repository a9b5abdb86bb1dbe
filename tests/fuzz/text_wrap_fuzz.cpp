// Line breaking of rich text: whatever the text, the box and the font, the lines show every
// character of the text once and in order, but for the tags, the soft hyphens no line breaks
// at, the newline that ends a line and the space a line breaks at; and each character in the
// style it has when the same text is laid out without wrapping. The first bytes choose the
// box width, the font size and the font (the built-in one, or the game's proportional font,
// whose overhanging glyphs carry the pen past their advance); the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/text/font_table.h"
#include "core/text/text_graphic.h"
#include "tests/core/text/wrap_check.h"

using namespace KS50;

namespace {

constexpr const char* kGameFont = "fonts/gill_sans_std.mvec";

// The game's font, and the default font a run falls back to, read once from the assets.
void RegisterFonts() {
    static std::vector<std::vector<char>> files;
    for (const char* name : {kGameFont, "fonts/default.mvec"}) {
        std::ifstream in(std::string(KS50_FUZZ_ASSETS) + "/" + name, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (files.back().empty()) {
            std::fprintf(stderr, "text_wrap_fuzz: %s not found in the assets\n", name);
            std::abort();
        }
        RegisterMemoryFile(name, files.back().data(), files.back().size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (RegisterFonts(), true);
    (void)registered;
    if (size < 3) {
        return 0;
    }
    const int width = 1 + int(data[0]) * 2;  // 1 to 511 pixels
    const int fontSize = 4 + data[1] % 60;
    const char* font = data[2] & 1 ? kGameFont : kBuiltInFontName;
    const TString text(reinterpret_cast<const char*>(data + 3), int(size - 3));
    std::unique_ptr<TTextGraphic> graphic(
        TTextGraphic::Create(text, width, 100, 0, font, fontSize, TColor(1, 1, 1, 1)));
    if (!graphic) {
        return 0;
    }
    std::string fault = testing_text::WrapFault(*graphic);
    if (fault.empty()) {
        std::unique_ptr<TTextGraphic> unwrapped(TTextGraphic::Create(
            text, width, 100, kTextNoWrap, font, fontSize, TColor(1, 1, 1, 1)));
        fault = testing_text::StyleFault(*graphic, *unwrapped);
    }
    if (!fault.empty()) {
        std::fprintf(stderr, "width %d, size %d, %s: %s\n", width, fontSize, font, fault.c_str());
        std::abort();
    }
    return 0;
}
