#include "core/files/wide_string.h"

#include <cstring>
#include <string>

namespace KS50 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void PutUnits(char32_t codepoint, char16_t* out, int& length) {
    if (codepoint >= 0x10000) {
        codepoint -= 0x10000;
        out[length++] = static_cast<char16_t>(0xD800 + (codepoint >> 10));
        out[length++] = static_cast<char16_t>(0xDC00 + (codepoint & 0x3FF));
    } else {
        out[length++] = static_cast<char16_t>(codepoint);
    }
}

// Decodes UTF-8 the way current converters do (the Unicode "maximal subpart" practice): a
// sequence broken off by a byte that cannot continue it yields one U+FFFD and the breaking byte
// is read afresh; overlong forms, encoded surrogates and values beyond U+10FFFF are broken
// sequences by the ranges of their second byte. Each input byte yields at most one unit, so
// `out` needs one unit per byte plus the terminator.
int DecodeUtf8(const unsigned char* in, char16_t* out) {
    int length = 0;
    std::size_t i = 0;
    while (in[i] != 0) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            out[length++] = lead;
            ++i;
            continue;
        }
        int needed = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        char32_t codepoint = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            codepoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            codepoint = lead & 0x0F;
            lower = lead == 0xE0 ? 0xA0 : 0x80;
            upper = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            codepoint = lead & 0x07;
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            out[length++] = static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        bool complete = true;
        for (int k = 0; k < needed; ++k, ++next) {
            const unsigned char c = in[next];  // the terminator breaks a cut sequence here
            if (c < lower || c > upper) {
                complete = false;
                break;
            }
            lower = 0x80;
            upper = 0xBF;
            codepoint = (codepoint << 6) | (c & 0x3F);
        }
        PutUnits(complete ? codepoint : kReplacement, out, length);
        i = next;
    }
    out[length] = 0;
    return length;
}

void AppendUtf8(char32_t codepoint, std::string& out) {
    if (codepoint < 0x80) {
        out += static_cast<char>(codepoint);
    } else if (codepoint < 0x800) {
        out += static_cast<char>(0xC0 | (codepoint >> 6));
        out += static_cast<char>(0x80 | (codepoint & 0x3F));
    } else if (codepoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codepoint >> 12));
        out += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codepoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codepoint >> 18));
        out += static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codepoint & 0x3F));
    }
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

TWideString::TWideString(const TString& text) : TWideString(text.CStr()) {}

TWideString::TWideString(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    // Sized from the bytes, not the characters: ill-formed input can give more replacement
    // characters than the text counts characters, and a character count would then be short.
    units_.reset(new char16_t[std::strlen(text) + 1]);
    length_ = DecodeUtf8(reinterpret_cast<const unsigned char*>(text), units_.get());
}

TString WideToString(const char16_t* wide) {
    if (wide == nullptr) {
        return TString();
    }
    int count = 0;
    while (wide[count] != 0) {
        ++count;
    }
    return WideToString(wide, count);
}

TString WideToString(const char16_t* wide, int count) {
    if (wide == nullptr || count <= 0) {
        return TString();
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count; ++i) {
        const char32_t unit = wide[i];
        if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(wide[i + 1])) {
            AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00), bytes);
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(kReplacement, bytes);
        } else {
            AppendUtf8(unit, bytes);
        }
    }
    return TString(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace KS50
