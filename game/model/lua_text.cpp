#include "game/model/lua_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/model/fh_wrapper.h"

namespace {

const char* const kReservedWords[] = {
    "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",   "in",
    "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while"};

bool IsNameStart(unsigned char c) {
    return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

}  // namespace

bool lua_is_identifier(const KS50::TString& name) {
    const char* text = name.CStr();
    const int length = name.ByteLength();
    if (length == 0 || !IsNameStart(text[0])) {
        return false;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char c = text[i];
        if (!IsNameStart(c) && !(c >= '0' && c <= '9')) {
            return false;
        }
    }
    for (const char* word : kReservedWords) {
        if (std::strcmp(word, text) == 0) {
            return false;
        }
    }
    return true;
}

void lua_append_quoted(std::string& out, const char* bytes, int length) {
    out += '"';
    for (int i = 0; i < length; ++i) {
        const unsigned char c = bytes[i];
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
            default:
                if (c < 32 || c == 127) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\%03d", c);
                    out += escape;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

KS50::TString lua_quoted(const KS50::TString& text) {
    std::string out;
    lua_append_quoted(out, text.CStr(), text.ByteLength());
    return KS50::TString(out.data(), static_cast<int>(out.size()));
}

void lua_write_key(fh_wrapper& sink, const KS50::TString& key) {
    if (lua_is_identifier(key)) {
        sink.printf("%s = ", key.CStr());
        return;
    }
    std::string out = "[";
    lua_append_quoted(out, key.CStr(), key.ByteLength());
    out += "] = ";
    sink.write(out.c_str());
}

void lua_append_float(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "0/0";
    } else if (std::isinf(value)) {
        out += value > 0 ? "1e999" : "-1e999";
    } else {
        char text[400];
        std::snprintf(text, sizeof text, "%f", value);
        out += text;
    }
}
