/*
 * Cuts texts into pieces in three ways and reads whole files as text. The tokenizer keeps its
 * place between calls, next_word leaves the place with its caller, and the splitting functions
 * return all pieces at once. Line reading is built from the file reader and the splitter.
 */
#include "game/model/string_helpers.h"

#include <vector>

#include "core/files/file.h"
#include "core/text/format.h"
#include "game/model/game_log.h"

using KS50::TString;

void string_tokenizer::text_set(const TString& text) {
    text_ = text;
    position_ = 0;
    last_match_ = 0;
}

void string_tokenizer::separator_set(const TString& separator) {
    separator_ = separator;
    position_ = 0;
    last_match_ = 0;
}

TString string_tokenizer::next() {
    // A failed search has left -1 here, which marks the text as used up; setting the text or the
    // separator starts over.
    if (last_match_ == -1) {
        return TString();
    }
    last_match_ = text_.Find(separator_, 0, position_ + 1);
    const TString piece = last_match_ >= 0 ? text_.Substring(position_, last_match_ - position_)
                                           : text_.Substring(position_);
    position_ = last_match_ + separator_.Length();
    return piece;
}

std::vector<TString> split_string(const TString& text, KS50::TCodePoint separator) {
    std::vector<TString> pieces;
    const int length = text.Length();
    int start = 0;
    // A separator at the very end brings start to length and ends the loop: "a,,b," gives "a", an
    // empty piece and "b".
    while (start < length) {
        const int match = text.FindChar(separator, 0, start);
        if (match < 0) {
            pieces.push_back(text.Substring(start));
            break;
        }
        pieces.push_back(text.Substring(start, match - start));
        start = match + 1;
    }
    return pieces;
}

std::vector<TString> string_chars(const TString& text) {
    std::vector<TString> chars;
    const int length = text.Length();
    for (int i = 0; i < length; ++i) {
        chars.emplace_back(text.CharAt(i));
    }
    return chars;
}

TString string_read_from_file(const TString& path) {
    KS50::TFile file;
    if (!file.Open(path, KS50::kFileRead)) {
        game_log("string_read_from_file", "File %s not found", path.CStr());
        return TString();
    }
    const int size = file.GetSize();
    std::vector<char> bytes(size > 0 ? size : 0);
    const int read = size > 0 ? file.Read(bytes.data(), size) : 0;
    // Only the bytes really read become text, so a short read leaves no zero bytes at the end.
    return read > 0 ? TString(bytes.data(), read) : TString();
}

std::vector<TString> read_text_lines(const TString& path) {
    TString text = string_read_from_file(path);
    // Carriage returns go first, so lines ending in CR LF split just like lines ending in LF.
    text.Replace("\r", "");
    return split_string(text, '\n');
}

void format_float_into(TString& target, const char* format, float x) {
    // The format has to hold one conversion that takes a double, such as "%.2f".
    target = KS50::Printf(format, static_cast<double>(x));
}

TString next_word(const TString& text, int& position) {
    if (position < 0) {
        return TString();
    }
    const int start = position;
    const int space = start < text.Length() ? text.FindChar(' ', 0, start) : -1;
    // The position stays on the space itself. For "a b" from 0 it becomes 1, and a call from 1
    // gives an empty word and 1 again, so the caller has to step past the space, after checking
    // for -1.
    position = space;
    return space >= 0 ? text.Substring(start, space - start) : text.Substring(start);
}
