// What a laid-out text shows, checked against the text it came from. Every character of the
// text is drawn once and in order, except the tags, the soft hyphens no line breaks at, the
// newline that ends a line and the one space a line breaks at, which belongs to neither line;
// and every character drawn has the style it has when the text is laid out without wrapping.
// Shared by the layout's unit tests and its fuzz target, so it leans on nothing but the text
// classes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/text/markup.h"
#include "core/text/text_graphic.h"

namespace KS50::testing_text {

constexpr char32_t kWrapSoftHyphen = 173;

// How the layout reads each position of a text: part of a tag, a backslash that makes the
// next character plain, or a character.
struct TReadChar {
    bool tag = false;
    bool backslash = false;
    char32_t code = 0;
    bool escaped = false;
};

inline std::vector<TReadChar> ReadChars(const TTextChars& chars) {
    const int length = static_cast<int>(chars.size());
    std::vector<TReadChar> out(chars.size());
    TTextMarkupState markup;  // a tag's length depends on its characters alone
    markup.Reset(TString(), 0, TColor());
    for (int i = 0; i < length; ++i) {
        TMarkupTag tag;
        if (markup.ParseMarkup(chars, i, tag)) {
            for (int k = 0; k < tag.length; ++k)
                out[i + k].tag = true;
            i += tag.length - 1;
        } else if (chars[i] == '\\' && i + 1 < length) {
            out[i].backslash = true;
            out[i + 1] = {false, false, chars[i + 1], true};
            ++i;
        } else {
            out[i].code = chars[i];
        }
    }
    return out;
}

// The characters each line draws, read from its runs as drawing reads them.
inline std::vector<std::u32string> DrawnLines(const TTextGraphic& g) {
    const TTextChars& chars = g.GetChars();
    const int length = static_cast<int>(chars.size());
    std::vector<std::u32string> lines;
    for (const auto& line : g.GetLines()) {
        lines.emplace_back();
        for (const TTextRun& run : line->runs) {
            for (int i = run.first < 0 ? 0 : run.first; i <= run.last && i < length; ++i) {
                char32_t c = chars[i];
                if (c == '\\' && i + 1 < length)
                    c = chars[++i];
                lines.back().push_back(c);
            }
        }
    }
    return lines;
}

inline std::string Utf8(const std::u32string& text) {
    TString out;
    for (char32_t c : text)
        out.AppendChar(c);
    return out.CStr();
}

// Empty when the lines show the text whole; otherwise what went missing or shows twice. Every
// position of the text must lie in one run at most, runs in text order; a position in none is
// a tag, a soft hyphen no line broke at, or, once for each line that ends between the drawn
// characters around it, the newline or unescaped space that line ended at.
inline std::string WrapFault(const TTextGraphic& g) {
    const TTextChars& chars = g.GetChars();
    const std::vector<TReadChar> read = ReadChars(chars);
    const int length = static_cast<int>(chars.size());
    std::vector<int> lineOf(chars.size(), -1);
    int next = 0;  // every position before it is drawn already or passed over
    const auto& lines = g.GetLines();
    for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
        for (const TTextRun& run : lines[k]->runs) {
            const int first = run.first < 0 ? 0 : run.first;
            const int last = run.last < length ? run.last : length - 1;
            if (last < first)
                continue;
            if (first < next) {
                return "line " + std::to_string(k + 1) + " draws \"" +
                       Utf8(chars.substr(first, last - first + 1)) + "\" at " +
                       std::to_string(first) + ", before the end of what came before it";
            }
            // Drawing reads a backslash and the character after it together: a run may not
            // part them, but for an escaped newline, which ends the line and draws nothing.
            const bool partsAfter =
                last + 1 < length && read[last + 1].escaped && read[last + 1].code != '\n';
            if (read[first].escaped || partsAfter) {
                return "line " + std::to_string(k + 1) + " parts an escape at " +
                       std::to_string(read[first].escaped ? first : last);
            }
            for (int i = first; i <= last; ++i) {
                if (read[i].tag)
                    return "line " + std::to_string(k + 1) + " draws a tag at " + std::to_string(i);
                lineOf[i] = k;
            }
            next = last + 1;
        }
    }
    // Walks the gaps between drawn positions: each may pass over as many ending newlines or
    // spaces as lines end inside it.
    int previousLine = -1;
    int start = 0;
    for (int i = 0; i <= length; ++i) {
        if (i < length && lineOf[i] < 0)
            continue;
        const int nextLine = i < length ? lineOf[i] : static_cast<int>(lines.size());
        int ends = nextLine - previousLine - (previousLine < 0 ? 1 : 0);
        std::u32string lost;
        for (int j = start; j < i; ++j) {
            const TReadChar& c = read[j];
            if (c.tag || c.backslash || c.code == kWrapSoftHyphen)
                continue;
            if (ends > 0 && (c.code == '\n' || (c.code == ' ' && !c.escaped))) {
                --ends;
                continue;
            }
            lost.push_back(c.code);
        }
        if (!lost.empty()) {
            return "\"" + Utf8(lost) + "\" at " + std::to_string(start) + " is on no line (" +
                   std::to_string(lines.size()) + " lines)";
        }
        if (i < length)
            previousLine = lineOf[i];
        start = i + 1;
    }
    return std::string();
}

// Everything a run draws its characters with, as text, so that two can be compared and shown.
inline std::string RunStyle(const TTextRun& run) {
    auto hex = [](uint64_t value) {
        char text[24];
        std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
        return std::string(text);
    };
    auto color = [&hex](const TColor& c) {
        TColor32 packed;
        packed.FromColor(c);
        return "#" + hex(packed.GetValue());
    };
    return "font " + hex(reinterpret_cast<uintptr_t>(run.font)) + " level " +
           std::to_string(run.fontIndex) + " size " + std::to_string(run.size) + " " +
           color(run.color) + (run.bold ? " bold" : "") + (run.italic ? " italic" : "") +
           (run.underline ? " underline" : "") + " link \"" + run.linkId.CStr() + "\" " +
           color(run.linkColor) + " outline " + std::to_string(run.outlineSize) + " " +
           color(run.outlineColor) + " track " + std::to_string(run.outlineTrack);
}

// The run that draws each position of the text; null where none does.
inline std::vector<const TTextRun*> DrawingRuns(const TTextGraphic& g) {
    const TTextChars& chars = g.GetChars();
    const int length = static_cast<int>(chars.size());
    std::vector<const TTextRun*> runs(chars.size(), nullptr);
    for (const auto& line : g.GetLines()) {
        for (const TTextRun& run : line->runs) {
            for (int i = run.first < 0 ? 0 : run.first; i <= run.last && i < length; ++i) {
                if (chars[i] == '\\' && i + 1 < length)
                    ++i;
                runs[i] = &run;
            }
        }
    }
    return runs;
}

inline bool SameStyle(const TTextRun& a, const TTextRun& b) {
    return a.font == b.font && a.fontIndex == b.fontIndex && a.size == b.size &&
           a.color == b.color && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.linkId == b.linkId && a.linkColor == b.linkColor &&
           a.outlineSize == b.outlineSize && a.outlineColor == b.outlineColor &&
           a.outlineTrack == b.outlineTrack;
}

// Empty when every character the wrapped layout draws has the style it has in the layout of the
// same text without wrapping; otherwise the first that differs. A line break goes back to the
// space or soft hyphen it breaks at, and the style there is the style the next line starts in.
inline std::string StyleFault(const TTextGraphic& wrapped, const TTextGraphic& unwrapped) {
    const std::vector<const TTextRun*> runs = DrawingRuns(wrapped);
    const std::vector<const TTextRun*> own = DrawingRuns(unwrapped);
    for (size_t i = 0; i < runs.size() && i < own.size(); ++i) {
        if (runs[i] && own[i] && !SameStyle(*runs[i], *own[i])) {
            return "\"" + Utf8(std::u32string(1, wrapped.GetChars()[i])) + "\" at " +
                   std::to_string(i) + " is drawn in " + RunStyle(*runs[i]) +
                   " where unwrapped it is " + RunStyle(*own[i]);
        }
    }
    return std::string();
}

}  // namespace KS50::testing_text
