/*
 * Steps through a text one UTF-8 sequence at a time, either to check it or to collect its code
 * points. Both public functions share one strict decoder and differ on malformed input: the check
 * stops there, the decoding puts in a replacement and goes on.
 */
#include "port/input/utf8.h"

#include <cstddef>
#include <cstdint>

namespace port {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one sequence at text[at]; returns its length, or 0 when it is malformed.
std::size_t DecodeOne(const std::string& text, std::size_t at, char32_t* out) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        *out = lead;
        return 1;
    }
    std::size_t continuation;
    std::uint32_t value;
    // The smallest value that needs this length: C0 80 yields 0, below 0x80, and is refused as
    // overlong.
    std::uint32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        continuation = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        continuation = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        continuation = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Callers keep at below the size, so this unsigned subtraction cannot wrap.
    if (text.size() - at - 1 < continuation) {
        return 0;
    }
    for (std::size_t i = 1; i <= continuation; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        // Six bits per byte: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *out = value;
    return continuation + 1;
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t ignored;
        const std::size_t length = DecodeOne(text, at, &ignored);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::u32string DecodeUtf8(const std::string& text) {
    std::u32string result;
    for (std::size_t at = 0; at < text.size();) {
        char32_t c;
        const std::size_t length = DecodeOne(text, at, &c);
        if (length == 0) {
            result.push_back(kReplacement);
            // Skipping a single byte keeps a valid character after a broken lead: E2 41 gives
            // U+FFFD, then A.
            ++at;
        } else {
            result.push_back(c);
            at += length;
        }
    }
    return result;
}

}  // namespace port
