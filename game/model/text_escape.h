// Escaping of texts that travel inside double-quoted Lua string literals and string-table
// entries: a table of (character, replacement) rows applied character by character, and its
// inverse for the backslash table.
#pragma once

#include "core/text/string.h"

struct text_escape_row {
    char character;
    const char* replacement;
};

// Rebuilds the text byte by byte: a byte found in the table (ended by a row whose character is
// 0) becomes its replacement, every other byte is copied.
KS50::TString text_escape(const KS50::TString& text, const text_escape_row* table);
// Line feeds become "<br>", carriage returns vanish.
KS50::TString text_escape_html(const KS50::TString& text);
// A text shown as it is, not read as markup: the layout draws the character after a backslash
// as itself, so every "<" (which opens a tag) and every backslash gets one in front.
KS50::TString text_escape_markup(const KS50::TString& text);
// Backslash, CR, LF, TAB and both quotes become their two-character backslash escapes.
KS50::TString text_escape_backslash(const KS50::TString& text);
// For each row of the backslash table in order, every two-character escape becomes its
// character; after a replacement the search goes on from the replaced position, so "\\n"
// ends as a line feed (the rows are applied in table order, backslash first).
KS50::TString text_unescape_backslash(const KS50::TString& text);
