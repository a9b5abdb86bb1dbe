// Rich text: markup tags and layout through the built-in vector font, with the box size, the
// flags and the base font size taken from the input's first bytes, then the questions a window
// asks of a laid-out text (extents, links under the pointer, lines fitting from the end).
#include <cstdint>
#include <memory>

#include "core/math/vector.h"
#include "core/text/font_table.h"
#include "core/text/text_graphic.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    const int width = int(data[0]) * 4;  // 0 to 1,020 pixels
    const int flags = data[1] & 0x1f;
    const int fontSize = 1 + data[2] % 64;
    const int height = 1 + data[3] * 3;
    const TString text(reinterpret_cast<const char*>(data + 4), int(size - 4));
    std::unique_ptr<TTextGraphic> graphic(TTextGraphic::Create(
        text, width, height, flags, kBuiltInFontName, fontSize, TColor(1, 1, 1, 1)));
    if (!graphic) {
        return 0;
    }
    graphic->GetExtents(1.0f);
    graphic->GetExtents(0.5f);
    graphic->CountLinesFittingFromEnd(1.0f);
    graphic->GetLinkAt(width / 2, height / 2);
    const TVec2 point(float(width) / 3, float(height) / 3);
    graphic->SetHoverPoint(&point);
    graphic->SetFontSize(fontSize * 2);
    graphic->SetSize(width / 2 + 1, height);
    return 0;
}
