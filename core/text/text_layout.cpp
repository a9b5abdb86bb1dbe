// TTextGraphic::Layout: walks the text character by character, reading tags through the markup
// state, measuring glyphs in quarter pixels and breaking lines at spaces, soft hyphens or, for
// a word longer than the box, at the character that overflows. A path, which has no spaces,
// can be given breaks after its slashes.
#include <algorithm>
#include <cstdint>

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

}  // namespace

// One layout pass over a graphic's text.
class TTextLayoutWalk {
public:
    explicit TTextLayoutWalk(TTextGraphic& g)
        : g_(g),
          chars_(g.chars_),
          length_(static_cast<int>(g.chars_.size())),
          countsWideOutline_(g.wideOutlineScratch_),
          breakMarkup_(g.breakScratch_) {}

    void Run();

private:
    // What the walk keeps while it builds one line.
    struct TLineState {
        TTextLine* line = nullptr;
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
    // The character being read.
    struct TCharacter {
        int index = 0;  // where it starts (a backslash before it included)
        char32_t code = 0;
        float penBefore = 0, carryBefore = 0;
        float hyphenWidth = 0;
    };
    enum class TRunEnd { kKeep, kDiscard };

    void BuildLine(TLineState& s);
    TTextRun StartRun(TLineState& s, float& italicStep);
    TRunEnd ReadRun(TLineState& s, TTextRun& run, float italicStep, int& counted);
    void ReadTag(TLineState& s, TTextRun& run, const TMarkupTag& tag, float italicStep,
                 int counted);
    // False when the run ends here for a change of font (the character is read again).
    bool Measure(TLineState& s, TTextRun& run, TCharacter& c);
    TRunEnd BreakLine(TLineState& s, TTextRun& run, const TCharacter& c);
    // Where the line can break, the style the next line would start in.
    void SaveBreakStyle();
    void RestoreBreakStyle();
    void FinishLine(TLineState& s);

    TTextGraphic& g_;
    const TTextChars& chars_;
    const int length_;
    TVectorFont* defaultFont_ = nullptr;
    int i_ = 0;
    int alignOverride_ = -1;
    int total_ = 0;
    bool fallback_ = false;
    bool missingFontLogged_ = false;
    // Per run of the line being built: the track was wide when the run ended.
    std::vector<bool>& countsWideOutline_;
    // The state at the last space or soft hyphen the line can break at. A break goes back
    // there and reads the tags after it again, in the style it left.
    TTextMarkupState::TSnapshot& breakMarkup_;
    bool breakFallback_ = false;
};

void TTextGraphic::Layout() {
    for (std::shared_ptr<TTextLine>& line : lines_) {
        if (line.use_count() == 1)
            spareLines_.push_back(std::move(line));
    }
    lines_.clear();
    markup_.Reset(fontName_, fontSize_, color_);
    DecodeTextChars(text_, chars_);
    TTextLayoutWalk(*this).Run();
}

void TTextLayoutWalk::Run() {
    defaultFont_ = GetFont(kDefaultFontPath);
    while (i_ < length_) {
        std::shared_ptr<TTextLine> line;
        if (g_.spareLines_.empty()) {
            line = std::make_shared<TTextLine>();
        } else {
            line = std::move(g_.spareLines_.back());
            g_.spareLines_.pop_back();
            std::vector<TTextRun> runs = std::move(line->runs);
            runs.clear();
            *line = TTextLine();
            line->runs = std::move(runs);
        }
        countsWideOutline_.clear();
        TLineState s;
        s.line = line.get();
        s.lastSpaceIndex = i_;
        BuildLine(s);
        FinishLine(s);
        g_.lines_.push_back(std::move(line));
    }
    const int flags = g_.flags_;
    if (flags & kTextVCenter) {
        g_.topAnchor_ = g_.height_ / 2;
        g_.verticalOffset_ = -total_ * 0.5f;
    } else if (flags & kTextBottom) {
        g_.topAnchor_ = g_.height_;
        g_.verticalOffset_ = static_cast<float>(-total_);
    } else {
        g_.topAnchor_ = 0;
        g_.verticalOffset_ = 0;
    }
    g_.totalHeight_ = total_;
}

void TTextLayoutWalk::BuildLine(TLineState& s) {
    while (!s.ended && i_ < length_) {
        float italicStep = 0;
        TTextRun run = StartRun(s, italicStep);
        int counted = 0;
        if (ReadRun(s, run, italicStep, counted) == TRunEnd::kDiscard)
            break;
        run.endX = QuarterToPixel(s.pen);
        if (counted == 0) {
            run.size = 0;
            run.baseline = 0;
        }
        s.line->runs.push_back(std::move(run));
        countsWideOutline_.push_back(g_.markup_.GetOutlineTrack() == kTrackWide);
    }
}

TTextRun TTextLayoutWalk::StartRun(TLineState& s, float& italicStep) {
    const TTextMarkupState& markup = g_.markup_;
    const TFontStyle& style = markup.GetFontStyle();
    TTextRun run;
    TVectorFont* font = GetFont(style.name);
    run.font = font;
    if (fallback_) {
        run.font = defaultFont_;
        run.ownFont = font;
    }
    run.size = style.size;
    run.color = style.color;
    run.scale = RunScale(run.font, run.size);
    if (run.font) {
        run.baseline =
            static_cast<int>((run.font->GetAscent() + run.font->GetLineMargin(true)) * run.scale);
    }
    run.bold = markup.IsBold();
    run.italic = markup.IsItalic();
    run.underline = markup.IsUnderline();
    run.linkId = markup.GetLinkId();
    run.linkColor = markup.GetLinkColor();
    run.outlineSize = markup.GetOutlineSize();
    run.outlineColor = markup.GetOutlineColor();
    run.outlineTrack = markup.GetOutlineTrack();
    run.fontIndex = markup.GetFontIndex();
    run.first = i_;
    run.startX = QuarterToPixel(s.pen);

    // Slanted glyphs lean into the next upright one (and the reverse): the pen makes room.
    italicStep = 0;
    if (run.italic != s.previousItalic && run.font) {
        italicStep =
            run.scale / 3 * (s.previousItalic ? run.font->GetAscent() : run.font->GetDescent());
        s.pen += italicStep;
    }
    s.previousItalic = run.italic;
    return run;
}

TTextLayoutWalk::TRunEnd TTextLayoutWalk::ReadRun(TLineState& s, TTextRun& run, float italicStep,
                                                  int& counted) {
    while (run.last == TTextRun::kOpen) {
        if (i_ >= length_) {
            run.last = length_ - 1;
            break;
        }
        TMarkupTag tag;
        if (g_.markup_.ParseMarkup(chars_, i_, tag)) {
            ReadTag(s, run, tag, italicStep, counted);
            if (tag.cursor || tag.lineBreak)
                ++counted;
            break;
        }

        ++counted;
        TCharacter c;
        c.index = i_;
        c.code = chars_[i_];
        if (c.code == '\\' && i_ + 1 < length_) {
            c.code = chars_[++i_];  // the escaped character is the one measured and drawn
        } else if (c.code == ' ') {
            s.lastSpaceIndex = i_;
            s.lastSpacePen = s.pen;
            s.softHyphenIndex = -1;
            SaveBreakStyle();
        }
        c.penBefore = s.pen;
        c.carryBefore = s.carry;
        if (!Measure(s, run, c))
            break;

        if (c.code == kNewline) {
            run.last = i_ - 1;
            s.ended = true;
            ++i_;
            break;
        }
        // In quarter pixels; a box as wide as an int allows must not overflow the compare.
        if (!(g_.flags_ & kTextNoWrap) && RoundHalfAway(s.pen + 4) > int64_t{4} * g_.width_) {
            return BreakLine(s, run, c);
        }
        if (c.code == kSoftHyphen) {
            // Invisible and without width unless the line breaks at it.
            run.last = c.index - 1;
            s.hyphenPen = s.pen;
            s.pen -= c.hyphenWidth;
            s.softHyphenIndex = i_;
            s.hyphenRun = s.line->runs.size();
            SaveBreakStyle();
            ++i_;
            break;
        }
        if (i_ == length_ - 1)
            run.last = i_;
        ++i_;
    }
    return TRunEnd::kKeep;
}

void TTextLayoutWalk::ReadTag(TLineState& s, TTextRun& run, const TMarkupTag& tag, float italicStep,
                              int counted) {
    // A cursor first in its run stands where the upright text ended.
    if (tag.cursor && counted == 0)
        s.pen -= italicStep;
    run.last = i_ - 1;
    run.cursor = tag.cursor;
    i_ += tag.length;
    if (tag.alignmentChanged) {
        s.ended = true;
        s.alignmentChanged = true;
    }
    if (tag.tabPosition != 0) {
        s.pen = static_cast<float>(tag.tabPosition);
        run.tabPosition = tag.tabPosition;
    }
    if (tag.pad != 0)
        s.pad = tag.pad;
    if (tag.lineBreak)
        s.ended = true;
}

bool TTextLayoutWalk::Measure(TLineState& s, TTextRun& run, TCharacter& c) {
    if (!run.font) {
        if (!missingFontLogged_) {
            Log(Format("ERROR: FONT missing in text when attempting to render string %s.",
                       g_.text_));
            missingFontLogged_ = true;
        }
        return true;
    }
    if (run.ownFont && run.ownFont->FindGlyph(c.code) >= 0) {
        // The run's own font has it again: back to that font from this character.
        run.last = c.index - 1;
        fallback_ = false;
        i_ = c.index;
        return false;
    }
    const int glyph = run.font->FindGlyph(c.code);
    if (glyph < 0) {
        if (!run.ownFont && defaultFont_ && defaultFont_->FindGlyph(c.code) >= 0) {
            run.last = c.index - 1;
            fallback_ = true;
            i_ = c.index;
            return false;
        }
        return true;  // missing everywhere: kept in the text, takes no room
    }
    const TTextMarkupState& markup = g_.markup_;
    s.pen += s.carry;
    float a = run.font->GetGlyphAdvance(glyph);
    float r = run.font->GetGlyphXMax(glyph);
    if (markup.GetOutlineTrack() == kTrackWide && run.scale > 0) {
        a += markup.GetOutlineSize() * 2 * 4 / run.scale;
    }
    if (a >= r) {
        s.pen += a * run.scale;
        s.carry = 0;
    } else {
        // The overhang counts now and is given back before the next glyph.
        s.pen += r * run.scale;
        s.carry = (a - r) * run.scale;
    }
    if (c.code == kSoftHyphen)
        c.hyphenWidth = std::max(a, r) * run.scale;
    if (s.firstGlyph) {
        s.firstGlyphOffset = 4 - run.font->GetGlyphXMin(glyph) * run.scale;
        s.pen += s.firstGlyphOffset;
        s.firstGlyph = false;
    }
    return true;
}

TTextLayoutWalk::TRunEnd TTextLayoutWalk::BreakLine(TLineState& s, TTextRun& run,
                                                    const TCharacter& c) {
    s.ended = true;
    std::vector<TTextRun>& runs = s.line->runs;
    if (s.softHyphenIndex >= 0) {
        // Break at the pending soft hyphen, which is drawn at the line's end.
        RestoreBreakStyle();
        s.pen = s.hyphenPen;
        i_ = s.softHyphenIndex + 1;
        runs.resize(s.hyphenRun + 1);
        countsWideOutline_.resize(s.hyphenRun + 1);
        runs.back().last = s.softHyphenIndex;
        runs.back().endX = QuarterToPixel(s.pen);
        return TRunEnd::kDiscard;
    }
    if (s.lastSpacePen != 0) {
        // Break at the last space, which belongs to neither line.
        RestoreBreakStyle();
        s.pen = s.lastSpacePen;
        i_ = s.lastSpaceIndex + 1;
        run.last = s.lastSpaceIndex - 1;
        if (run.first <= s.lastSpaceIndex)
            return TRunEnd::kKeep;
        while (!runs.empty() && runs.back().first > s.lastSpaceIndex) {
            runs.pop_back();
            countsWideOutline_.pop_back();
        }
        if (!runs.empty()) {
            runs.back().last = s.lastSpaceIndex - 1;
            runs.back().endX = QuarterToPixel(s.pen);
        }
        return TRunEnd::kDiscard;
    }
    if (c.index != s.lastSpaceIndex) {
        // The overflowing character starts the next line; the line ends where it began.
        s.pen = c.penBefore;
        s.carry = c.carryBefore;
        run.last = c.index - 1;
        i_ = c.index;
        return TRunEnd::kKeep;
    }
    // Nothing fits: the character stays, so every line takes at least one.
    run.last = i_;
    ++i_;
    return TRunEnd::kKeep;
}

void TTextLayoutWalk::SaveBreakStyle() {
    g_.markup_.Save(breakMarkup_);
    breakFallback_ = fallback_;
}

// The tags read past the break would otherwise still hold when the next line reads them again:
// a font they opened would be opened twice and outlive its closing tag, and the carried word
// would take the styles they set and the font levels they wrote over.
void TTextLayoutWalk::RestoreBreakStyle() {
    g_.markup_.Restore(breakMarkup_);
    fallback_ = breakFallback_;
}

void TTextLayoutWalk::FinishLine(TLineState& s) {
    TTextLine& line = *s.line;
    // Measured from the runs kept: runs taken back by a break no longer count.
    for (size_t k = 0; k < line.runs.size(); ++k) {
        const TTextRun& run = line.runs[k];
        line.height = std::max(line.height, run.size);
        line.baseline = std::max(line.baseline, run.baseline);
        if (countsWideOutline_[k]) {
            line.largestWideOutline = std::max(line.largestWideOutline, run.outlineSize);
        }
    }
    line.height += s.pad + static_cast<int>(2 * line.largestWideOutline);

    const int flags = g_.flags_;
    const int lineWidth = QuarterToPixel(s.pen);
    const int alignment = alignOverride_ != -1    ? alignOverride_
                          : (flags & kTextCenter) ? kAlignCenter
                          : (flags & kTextRight)  ? kAlignRight
                                                  : 0;
    if (alignment == kAlignCenter) {
        line.xAnchor = g_.width_ / 2;
        line.xOffset = -lineWidth * 0.5f;
    } else if (alignment == kAlignRight) {
        line.xAnchor = g_.width_ - 1;
        line.xOffset = static_cast<float>(-lineWidth);
    }
    line.xOffset += s.firstGlyphOffset * 0.25f + 0.5f;
    // An alignment tag takes effect from the next line on.
    if (s.alignmentChanged)
        alignOverride_ = g_.markup_.GetAlignment();
    total_ += line.height;
}

bool BreakPathAtSlashes(TTextGraphic& graphic, const TString& path) {
    if (path.IsEmpty()) {
        return false;
    }
    const TTextChars separated = DecodeTextChars(path);
    const size_t start = graphic.GetChars().find(separated);
    if (start == TTextChars::npos) {
        return false;
    }
    bool changed = false;
    // The path's end moves on with every line break put into it.
    size_t end = start + separated.size();
    // Each round moves one break; a path breaks at most once per separator.
    for (size_t round = 0; round < separated.size(); ++round) {
        const TTextChars& chars = graphic.GetChars();
        const auto& lines = graphic.GetLines();
        size_t insertAt = TTextChars::npos;
        for (size_t i = 0; i + 1 < lines.size() && insertAt == TTextChars::npos; ++i) {
            if (lines[i]->runs.empty() || lines[i + 1]->runs.empty()) {
                continue;
            }
            const size_t lineStart = size_t(std::max(lines[i]->runs.front().first, 0));
            const size_t next = size_t(std::max(lines[i + 1]->runs.front().first, 0));
            // A line that ends after a separator, or at a break put in here, stays.
            if (next <= start + 1 || next >= end || chars[next - 1] == '/' ||
                chars[next - 1] == kNewline) {
                continue;
            }
            const size_t slash = chars.rfind('/', next - 1);
            if (slash != TTextChars::npos && slash >= start && slash >= lineStart) {
                insertAt = slash + 1;
            }
        }
        if (insertAt == TTextChars::npos) {
            break;
        }
        TString text = graphic.GetText();
        graphic.SetText(text.Insert(int(insertAt), "\n"));
        changed = true;
        ++end;
    }
    return changed;
}

}  // namespace KS50
