// The credits file: any bytes read line by line (long lines, CR LF pairs, zero bytes, brackets
// in any number and order, markup of the text layout), turned into font tags of a header
// colour taken from the input's first four bytes, then laid out twice in a row in a window's
// box through the built-in vector font, as the credits window does, and measured.
#include <cstdint>
#include <memory>
#include <string>

#include "core/files/file_index.h"
#include "core/text/font_table.h"
#include "core/text/text_graphic.h"
#include "game/windows/credits_text.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    TColor header;
    header.SetBytes(data[0], data[1], data[2], data[3]);
    RegisterMemoryFile("fuzz_credits.txt", data + 4, size - 4);
    std::string text = "\n";
    if (!credits_file_read("fuzz_credits.txt", credits_colour_text(header), text)) {
        return 0;
    }
    std::unique_ptr<TTextGraphic> graphic(TTextGraphic::Create(TString((text + text).c_str()), 1024,
                                                               768, kTextCenter, kBuiltInFontName,
                                                               20, TColor(1, 1, 1, 1)));
    if (graphic) {
        graphic->GetExtents(1.0f);
        graphic->SetScrollPosition(float(graphic->GetLineCount()) / 2);
    }
    return 0;
}
