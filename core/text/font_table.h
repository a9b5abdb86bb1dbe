// The process-wide font table: each font name is loaded once, on first use, and keeps the font
// it got for the life of the program (pointers handed out stay valid until DestroyFontTable).
// A name whose file cannot be read answers with "fonts/default.mvec" or, failing that, with the
// built-in default font.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KS50 {

class TString;
class TVectorFont;

// The name that selects the built-in font without touching the files.
inline constexpr const char* kBuiltInFontName = "__DEFAULT";
// The font the layout falls back to for characters missing from a run's font.
inline constexpr const char* kDefaultFontPath = "fonts/default.mvec";

TVectorFont* GetFont(const TString& name);
bool HasFontGlyph(const TString& name, uint32_t code, bool fallback);
void DestroyFontTable();

// The bytes of the built-in default font, embedded in the program at build time.
extern const unsigned char kBuiltInDefaultFont[];
extern const std::size_t kBuiltInDefaultFontSize;

}  // namespace KS50
