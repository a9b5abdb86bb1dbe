// The credits file read into laid-out text: each line trimmed, its bracketed parts wrapped in
// font tags of the header colour, and a newline after it. Kept apart from the credits window
// so the reader of the file stands on the framework alone.
#pragma once

#include <string>

#include "core/render/color.h"
#include "core/text/string.h"

// The font tag's colour text of a colour: red, green, blue, alpha, two lower-case hexadecimal
// digits each (each channel times 255, truncated).
KS50::TString credits_colour_text(const KS50::TColor& colour);

// One line: trailing white space and leading blanks and tabs removed, "[" and "]" turned into
// the opening font tag of that colour text and the closing tag, a newline appended.
KS50::TString credits_line_markup(const KS50::TString& line, const KS50::TString& header);

// Appends every line of the file, through the line markup, to `text`. A line longer than the
// file layer's buffer arrives in pieces, which are joined first: cut apart, a line would break
// in two and could split a character. False, with nothing appended, when the file cannot be
// opened.
bool credits_file_read(const KS50::TString& name, const KS50::TString& header, std::string& text);
