/*
 * Builds Lua source text piece by piece at the end of a caller's string: quoted strings, table
 * keys, indentation and numbers. Keys use the bare form when Lua's grammar allows it and otherwise
 * fall back on the string quoting.
 */
#include "game/model/lua_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kReservedWords[] = {
    "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",   "in",
    "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while"};

bool IsNameStart(unsigned char c) {
    // Setting bit 0x20 folds upper case onto lower, so one range test serves both; bytes of 128
    // and up fail it.
    return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// Reserved words are all lower case and 2 to 8 bytes long.
bool IsReserved(const char* text, size_t length) {
    // Cheap tests on length and first letter turn most names away before the list is searched.
    if (length < 2 || length > 8 || text[0] < 'a' || text[0] > 'w') {
        return false;
    }
    const std::string_view candidate(text, length);
    for (std::string_view word : kReservedWords) {
        if (word == candidate) {
            return true;
        }
    }
    return false;
}

bool IsIdentifier(const char* text, size_t length) {
    if (length == 0 || !IsNameStart(text[0])) {
        return false;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char c = text[i];
        if (!IsNameStart(c) && !(c >= '0' && c <= '9')) {
            return false;
        }
    }
    return !IsReserved(text, length);
}

}  // namespace

bool lua_is_identifier(const KS50::TString& name) {
    return IsIdentifier(name.CStr(), name.ByteLength());
}

// Copies runs of ordinary bytes in one go and breaks a run at a byte that needs an escape. Bytes
// of 128 and up pass unchanged, so UTF-8 text stays readable.
void lua_append_quoted(std::string& out, const char* bytes, int length) {
    out += '"';
    int plain = 0;  // start of the run of bytes copied as they are
    for (int i = 0; i < length; ++i) {
        const unsigned char c = bytes[i];
        if (c >= 32 && c != 127 && c != '\\' && c != '"' && c != '\'') {
            continue;
        }
        out.append(bytes + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\'':
                out += "\\'";
                break;
            default: {
                char escape[8];
                // Three digits are needed because Lua reads up to three after the backslash: byte
                // 1 followed by the character 2 must become \0012, as \12 would be read as a line
                // feed.
                std::snprintf(escape, sizeof escape, "\\%03d", c);
                out += escape;
            }
        }
    }
    out.append(bytes + plain, length - plain);
    out += '"';
}

KS50::TString lua_quoted(const KS50::TString& text) {
    std::string out;
    lua_append_quoted(out, text.CStr(), text.ByteLength());
    return KS50::TString(out.data(), static_cast<int>(out.size()));
}

// Name and suffix are joined in the output first, because the joined key is what must be an
// identifier: "end" with "_x" gives end_x = , while "end" alone is reserved and gives ["end"] = .
void lua_append_key(std::string& out, const KS50::TString& name, const char* suffix) {
    const size_t start = out.size();
    out.append(name.CStr(), name.ByteLength());
    if (suffix != nullptr) {
        out += suffix;
    }
    if (IsIdentifier(out.data() + start, out.size() - start)) {
        out += " = ";
        return;
    }
    // The key is copied out before the resize cuts it off, since it is written again in quoted
    // form.
    const std::string key = out.substr(start);
    out.resize(start);
    out += '[';
    lua_append_quoted(out, key.data(), static_cast<int>(key.size()));
    out += "] = ";
}

void lua_append_tabs(std::string& out, int n) {
    // A negative count cast to size_t would become huge.
    if (n > 0) {
        out.append(static_cast<size_t>(n), '\t');
    }
}

// NaN and infinity have no Lua literal, so expressions that evaluate to them are written. Other
// values keep six decimals, so 0.0000001 comes out as 0.000000.
void lua_append_float(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "0/0";
    } else if (std::isinf(value)) {
        out += value > 0 ? "1e999" : "-1e999";
    } else {
        // The largest double has 309 digits before the point under %f, so 400 bytes hold it with
        // sign and decimals.
        char text[400];
        std::snprintf(text, sizeof text, "%f", value);
        out += text;
    }
}
