/*
 * Escapes by looking up each byte in a small table, with one shared loop for the HTML, markup and
 * backslash forms. Unescaping works differently: it makes one pass over the whole text for each
 * row of the backslash table.
 */
#include "game/model/text_escape.h"

#include <string>

using KS50::TString;

namespace {

// The closing zero row is what stops the loops over a table, so each table needs one.
const text_escape_row kBackslashTable[] = {
    {'\\', "\\\\"}, {'\r', "\\r"}, {'\n', "\\n"}, {'\t', "\\t"},
    {'"', "\\\""},  {'\'', "\\'"}, {0, nullptr},
};

const text_escape_row kHtmlTable[] = {{'\n', "<br>"}, {'\r', ""}, {0, nullptr}};

const text_escape_row kMarkupTable[] = {{'\\', "\\\\"}, {'<', "\\<"}, {0, nullptr}};

}  // namespace

TString text_escape(const TString& text, const text_escape_row* table) {
    std::string out;
    const char* bytes = text.CStr();
    const int length = text.ByteLength();
    out.reserve(length + 8);
    for (int i = 0; i < length; ++i) {
        const text_escape_row* row = table;
        // A zero byte in the text stops at the closing row and is copied like other unlisted
        // bytes.
        while (row->character != 0 && row->character != bytes[i]) {
            ++row;
        }
        if (row->character != 0) {
            out += row->replacement;
        } else {
            out += bytes[i];
        }
    }
    return TString(out.data(), static_cast<int>(out.size()));
}

TString text_escape_html(const TString& text) {
    return text_escape(text, kHtmlTable);
}

TString text_escape_markup(const TString& text) {
    return text_escape(text, kMarkupTable);
}

TString text_escape_backslash(const TString& text) {
    return text_escape(text, kBackslashTable);
}

TString text_unescape_backslash(const TString& text) {
    std::string out(text.CStr(), text.ByteLength());
    for (const text_escape_row* row = kBackslashTable; row->character != 0; ++row) {
        const std::string escape = row->replacement;
        size_t at = out.find(escape);
        while (at != std::string::npos) {
            // Each replacement makes the text one byte shorter, so the loop ends although the
            // search resumes at the character just written.
            out.replace(at, escape.size(), 1, row->character);
            at = out.find(escape, at);
        }
    }
    return TString(out.data(), static_cast<int>(out.size()));
}
