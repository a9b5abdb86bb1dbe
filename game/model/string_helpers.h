// Text helpers of the game: tokenising, splitting, words, and reading text files. Indexes
// count characters, as TString does.
#pragma once

#include <vector>

#include "core/text/string.h"

// Hands out the pieces of a text between separators. The search for the next separator starts
// one character after the present position, so a text that begins with the separator keeps it
// in its first piece, and two separators in a row give a piece that begins with the second.
class string_tokenizer {
public:
    void text_set(const KS50::TString& text);
    void separator_set(const KS50::TString& separator);
    // The next piece; the empty text once the text is used up.
    KS50::TString next();

private:
    KS50::TString text_;
    KS50::TString separator_;
    int position_ = 0;
    int last_match_ = 0;
};

// The pieces between the separators, in order; a text ending with the separator gives no empty
// last piece, an empty text no piece.
std::vector<KS50::TString> split_string(const KS50::TString& text, KS50::TCodePoint separator);
std::vector<KS50::TString> string_chars(const KS50::TString& text);
// The whole file as text; empty (with a line on "string_read_from_file") when it cannot be
// opened.
KS50::TString string_read_from_file(const KS50::TString& path);
// The file's lines, without carriage returns.
std::vector<KS50::TString> read_text_lines(const KS50::TString& path);
void format_float_into(KS50::TString& target, const char* format, float x);
// The text from `position` up to the next space (or the end); `position` becomes the index of
// that space, or -1 when there is none.
KS50::TString next_word(const KS50::TString& text, int& position);
