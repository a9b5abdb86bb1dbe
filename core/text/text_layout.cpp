// TTextGraphic::Layout: walks the text character by character, reading tags through the markup
// state, measuring glyphs in quarter pixels and breaking lines at spaces, soft hyphens or, for
// a word longer than the box, at the character that overflows.
#include <algorithm>

#include "core/debug/log.h"
#include "core/text/font_table.h"
#include "core/text/format.h"
#include "core/text/text_graphic.h"
#include "core/text/vector_font.h"

namespace KS50 {

namespace {

constexpr char32_t kSoftHyphen = 173;
constexpr char32_t kNewline = 10;
constexpr int kTrackWide = 1;
constexpr int kAlignCenter = 1;
constexpr int kAlignRight = 2;

// Quarter pixels per font unit, so that a line of the font is `size` pixels tall. A font
// without metrics gets 0: its text takes no room and draws nothing.
float RunScale(const TVectorFont* font, int size) {
    if (!font)
        return 0;
    float box = font->GetAscent() + font->GetDescent();
    return box > 0 ? 4.0f * TVectorFont::GetBoxFraction() * static_cast<float>(size) / box : 0;
}

int QuarterToPixel(float pen) {
    return RoundHalfAway(pen) / 4;
}

// Everything one line's walk keeps between characters.
struct LineWalk {
    float pen = 0;
    bool firstGlyph = true;
    bool ended = false;
    int pad = 0;
    float firstGlyphOffset = 0;
    float carry = 0;
    bool previousItalic = false;
    bool alignmentChanged = false;
    int lastSpaceIndex = 0;
    float lastSpacePen = 0;
    int softHyphenIndex = -1;
    float hyphenPen = 0;
    size_t hyphenRun = 0;  // the run that ended right before the soft hyphen
};

}  // namespace

void TTextGraphic::Layout() {
    lines_.clear();
    markup_.Reset(fontName_, fontSize_, color_);
    TVectorFont* defaultFont = GetFont(kDefaultFontPath);
    chars_ = DecodeTextChars(text_);
    const TTextChars& chars = chars_;
    const int length = static_cast<int>(chars.size());
    int i = 0;
    int alignOverride = -1;
    int total = 0;
    bool fallback = false;
    bool missingFontLogged = false;

    while (i < length) {
        auto line = std::make_shared<TTextLine>();
        LineWalk w;
        w.lastSpaceIndex = i;
        std::vector<bool> countsWideOutline;

        while (!w.ended && i < length) {
            TTextRun run;
            const TFontStyle& style = markup_.GetFontStyle();
            TVectorFont* font = GetFont(style.name);
            run.font = font;
            if (fallback) {
                run.font = defaultFont;
                run.ownFont = font;
            }
            run.size = style.size;
            run.color = style.color;
            run.scale = RunScale(run.font, run.size);
            if (run.font) {
                run.baseline = static_cast<int>(
                    (run.font->GetAscent() + run.font->GetLineMargin(true)) * run.scale);
            }
            run.bold = markup_.IsBold();
            run.italic = markup_.IsItalic();
            run.underline = markup_.IsUnderline();
            run.linkId = markup_.GetLinkId();
            run.linkColor = markup_.GetLinkColor();
            run.outlineSize = markup_.GetOutlineSize();
            run.outlineColor = markup_.GetOutlineColor();
            run.outlineTrack = markup_.GetOutlineTrack();
            run.fontIndex = markup_.GetFontIndex();
            run.first = i;
            run.startX = QuarterToPixel(w.pen);

            float italicStep = 0;
            if (run.italic != w.previousItalic && run.font) {
                italicStep = run.scale / 3 *
                             (w.previousItalic ? run.font->GetAscent() : run.font->GetDescent());
                w.pen += italicStep;
            }
            w.previousItalic = run.italic;

            int counted = 0;
            bool discardRun = false;
            while (run.last == TTextRun::kOpen) {
                if (i >= length) {
                    run.last = length - 1;
                    break;
                }
                TMarkupTag tag;
                if (markup_.ParseMarkup(chars, i, tag)) {
                    if (tag.cursor && counted == 0)
                        w.pen -= italicStep;
                    if (tag.cursor || tag.lineBreak)
                        ++counted;
                    run.last = i - 1;
                    run.cursor = tag.cursor;
                    i += tag.length;
                    if (tag.alignmentChanged) {
                        w.ended = true;
                        w.alignmentChanged = true;
                    }
                    if (tag.tabPosition != 0) {
                        w.pen = static_cast<float>(tag.tabPosition);
                        run.tabPosition = tag.tabPosition;
                    }
                    if (tag.pad != 0)
                        w.pad = tag.pad;
                    if (tag.lineBreak)
                        w.ended = true;
                    break;
                }

                ++counted;
                const int charIndex = i;
                char32_t c = chars[i];
                if (c == '\\' && i + 1 < length) {
                    c = chars[++i];  // the escaped character is the one measured and drawn
                } else if (c == ' ') {
                    w.lastSpaceIndex = i;
                    w.lastSpacePen = w.pen;
                    w.softHyphenIndex = -1;
                }
                const float penBefore = w.pen;
                const float carryBefore = w.carry;
                float hyphenWidth = 0;

                if (!run.font) {
                    if (!missingFontLogged) {
                        Log(Format(
                            "ERROR: FONT missing in text when attempting to render string %s.",
                            text_));
                        missingFontLogged = true;
                    }
                } else if (run.ownFont && run.ownFont->FindGlyph(c) >= 0) {
                    // The run's own font has it again: back to that font from this character.
                    run.last = charIndex - 1;
                    fallback = false;
                    i = charIndex;
                    break;
                } else if (run.font->FindGlyph(c) < 0) {
                    if (!run.ownFont && defaultFont && defaultFont->FindGlyph(c) >= 0) {
                        run.last = charIndex - 1;
                        fallback = true;
                        i = charIndex;
                        break;
                    }
                    // Missing everywhere: kept in the text, takes no room.
                } else {
                    int glyph = run.font->FindGlyph(c);
                    w.pen += w.carry;
                    float a = run.font->GetGlyphAdvance(glyph);
                    float r = run.font->GetGlyphXMax(glyph);
                    if (markup_.GetOutlineTrack() == kTrackWide && run.scale > 0) {
                        a += markup_.GetOutlineSize() * 2 * 4 / run.scale;
                    }
                    if (a >= r) {
                        w.pen += a * run.scale;
                        w.carry = 0;
                    } else {
                        // The overhang counts now and is given back before the next glyph.
                        w.pen += r * run.scale;
                        w.carry = (a - r) * run.scale;
                    }
                    if (c == kSoftHyphen)
                        hyphenWidth = std::max(a, r) * run.scale;
                    if (w.firstGlyph) {
                        w.firstGlyphOffset = 4 - run.font->GetGlyphXMin(glyph) * run.scale;
                        w.pen += w.firstGlyphOffset;
                        w.firstGlyph = false;
                    }
                }

                if (c == kNewline) {
                    run.last = i - 1;
                    w.ended = true;
                    ++i;
                    break;
                }
                if (!(flags_ & kTextNoWrap) && RoundHalfAway(w.pen + 4) > 4 * width_) {
                    w.ended = true;
                    if (w.softHyphenIndex >= 0) {
                        // Break at the pending soft hyphen, which is drawn at the line's end.
                        w.pen = w.hyphenPen;
                        i = w.softHyphenIndex + 1;
                        line->runs.resize(w.hyphenRun + 1);
                        countsWideOutline.resize(w.hyphenRun + 1);
                        TTextRun& reopened = line->runs.back();
                        reopened.last = w.softHyphenIndex;
                        reopened.endX = QuarterToPixel(w.pen);
                        discardRun = true;
                    } else if (w.lastSpacePen != 0) {
                        // Break at the last space, which belongs to neither line.
                        w.pen = w.lastSpacePen;
                        i = w.lastSpaceIndex + 1;
                        run.last = w.lastSpaceIndex - 1;
                        if (run.first > w.lastSpaceIndex) {
                            discardRun = true;
                            while (!line->runs.empty() &&
                                   line->runs.back().first > w.lastSpaceIndex) {
                                line->runs.pop_back();
                                countsWideOutline.pop_back();
                            }
                            if (!line->runs.empty()) {
                                TTextRun& current = line->runs.back();
                                current.last = w.lastSpaceIndex - 1;
                                current.endX = QuarterToPixel(w.pen);
                                markup_.SetFontIndex(current.fontIndex);
                            }
                        }
                    } else if (charIndex != w.lastSpaceIndex) {
                        // The overflowing character starts the next line.
                        w.pen = penBefore;
                        w.carry = carryBefore;
                        run.last = charIndex - 1;
                        i = charIndex;
                    } else {
                        // Nothing fits: the character stays, so every line takes at least one.
                        run.last = i;
                        ++i;
                    }
                    break;
                }
                if (c == kSoftHyphen) {
                    // Invisible and without width unless the line breaks at it.
                    run.last = charIndex - 1;
                    w.hyphenPen = w.pen;
                    w.pen -= hyphenWidth;
                    w.softHyphenIndex = i;
                    w.hyphenRun = line->runs.size();
                    ++i;
                    break;
                }
                if (i == length - 1)
                    run.last = i;
                ++i;
            }

            if (discardRun)
                break;
            run.endX = QuarterToPixel(w.pen);
            if (counted == 0) {
                run.size = 0;
                run.baseline = 0;
            }
            line->runs.push_back(std::move(run));
            countsWideOutline.push_back(markup_.GetOutlineTrack() == kTrackWide);
        }

        // Runs taken back by a break no longer count for the line's measures.
        for (size_t k = 0; k < line->runs.size(); ++k) {
            const TTextRun& run = line->runs[k];
            line->height = std::max(line->height, run.size);
            line->baseline = std::max(line->baseline, run.baseline);
            if (countsWideOutline[k]) {
                line->largestWideOutline = std::max(line->largestWideOutline, run.outlineSize);
            }
        }
        line->height += w.pad + static_cast<int>(2 * line->largestWideOutline);

        int lineWidth = QuarterToPixel(w.pen);
        int alignment = alignOverride != -1      ? alignOverride
                        : (flags_ & kTextCenter) ? kAlignCenter
                        : (flags_ & kTextRight)  ? kAlignRight
                                                 : 0;
        if (alignment == kAlignCenter) {
            line->xAnchor = width_ / 2;
            line->xOffset = -lineWidth * 0.5f;
        } else if (alignment == kAlignRight) {
            line->xAnchor = width_ - 1;
            line->xOffset = static_cast<float>(-lineWidth);
        }
        line->xOffset += w.firstGlyphOffset * 0.25f + 0.5f;
        if (w.alignmentChanged)
            alignOverride = markup_.GetAlignment();
        total += line->height;
        lines_.push_back(std::move(line));
    }

    if (flags_ & kTextVCenter) {
        topAnchor_ = height_ / 2;
        verticalOffset_ = -total * 0.5f;
    } else if (flags_ & kTextBottom) {
        topAnchor_ = height_;
        verticalOffset_ = static_cast<float>(-total);
    } else {
        topAnchor_ = 0;
        verticalOffset_ = 0;
    }
    totalHeight_ = total;
}

}  // namespace KS50
