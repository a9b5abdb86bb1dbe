/*
 * Turns font names into loaded fonts and remembers each outcome in one map, which owns the fonts
 * while callers hold plain pointers. GetFont fills the map on a miss, and HasFontGlyph goes
 * through it, so a mere glyph query can load files. DestroyFontTable ends the life of every
 * pointer handed out; a later lookup loads afresh.
 */
#include "core/text/font_table.h"

#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "core/debug/log.h"
#include "core/files/file.h"
#include "core/text/format.h"
#include "core/text/string.h"
#include "core/text/vector_font.h"

namespace KS50 {

namespace {

constexpr int kReadMode = 0;
constexpr int kSeekFromStart = 1;
constexpr int kSeekFromEnd = 2;

std::map<TString, std::unique_ptr<TVectorFont>>& FontTable() {
    static std::map<TString, std::unique_ptr<TVectorFont>> table;
    return table;
}

std::unique_ptr<TVectorFont> MakeBuiltInFont() {
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[kBuiltInDefaultFontSize]);
    if (!copy)
        return nullptr;
    // The font takes ownership of its buffer, so it gets a heap copy rather than the constant
    // embedded array.
    std::memcpy(copy.get(), kBuiltInDefaultFont, kBuiltInDefaultFontSize);
    return std::unique_ptr<TVectorFont>(new (std::nothrow)
                                            TVectorFont(std::move(copy), kBuiltInDefaultFontSize));
}

// Reads the whole file; null when it cannot be opened or read.
std::unique_ptr<TVectorFont> ReadFontFile(const TString& name) {
    TFile file;
    if (!file.Open(name, kReadMode))
        return nullptr;
    file.Seek(0, kSeekFromEnd);
    int size = file.Tell();
    // Without this rewind the read would start at the end, where Tell measured the size.
    file.Seek(0, kSeekFromStart);
    if (size <= 0)
        return nullptr;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer)
        return nullptr;
    int read = file.Read(buffer.get(), size);
    if (read <= 0)
        return nullptr;
    // Only the bytes actually read count: 900 read into a 1000-byte buffer gives a 900-byte font.
    return std::unique_ptr<TVectorFont>(
        new (std::nothrow) TVectorFont(std::move(buffer), static_cast<size_t>(read)));
}

}  // namespace

TVectorFont* GetFont(const TString& name) {
    auto& table = FontTable();
    auto found = table.find(name);
    if (found != table.end())
        return found->second.get();

    std::unique_ptr<TVectorFont> font;
    if (name == kBuiltInFontName) {
        font = MakeBuiltInFont();
    } else {
        font = ReadFontFile(name);
        if (!font)
            font = ReadFontFile(kDefaultFontPath);
        if (!font)
            font = MakeBuiltInFont();
    }
    if (!font)
        Log(Format("Font not found: %s", name));
    TVectorFont* result = font.get();
    // A null is stored too, so a failed name is neither retried nor logged again.
    table[name] = std::move(font);
    return result;
}

bool HasFontGlyph(const TString& name, uint32_t code, bool fallback) {
    TVectorFont* font = GetFont(name);
    if (font && font->FindGlyph(code) >= 0)
        return true;
    // A name with an unreadable file already got a substitute from GetFont, whose glyphs count
    // even without fallback.
    if (font && !fallback)
        return false;
    TVectorFont* defaultFont = GetFont(kDefaultFontPath);
    return defaultFont && defaultFont->FindGlyph(code) >= 0;
}

void DestroyFontTable() {
    FontTable().clear();
}

}  // namespace KS50
