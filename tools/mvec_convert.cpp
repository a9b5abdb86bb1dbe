// mvec_convert: turns an outline font (TrueType, OpenType, anything FreeType reads) into the
// ".mvec" vector-font format ("MVC4") that the text drawer fills.
//
// The format keeps outlines of straight edges and quadratic curves in 1/128 font units with y
// growing downwards; TrueType's quadratic curves map one to one onto the quad command, and a
// cubic curve (OpenType/CFF fonts) is split into quadratic pieces.
//
// Run it with --help for the options. The build uses it on DejaVu for the built-in default font
// (--emit-cpp) and game makers use it for their own fonts.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: mvec_convert [options] FONT OUTPUT\n"
    "\n"
    "Converts an outline font that FreeType can read into a \".mvec\" vector font\n"
    "(magic \"MVC4\") for the text drawer.\n"
    "\n"
    "Options:\n"
    "  --units N        font units per em in the output (default 64). Coordinates are\n"
    "                   stored in 1/128 units as signed 16-bit values, so a glyph must\n"
    "                   stay within 256 font units of its origin.\n"
    "  --range A-B      add the character codes A to B (decimal or 0x hex); may be given\n"
    "                   more than once. Default: 32-126, 160-383 and a few typographic\n"
    "                   marks (dashes, quotes, ellipsis, euro, trade mark).\n"
    "  --emit-cpp NAME  write a C++ source that embeds the font as the byte array NAME\n"
    "                   (qualified names such as KS50::kFont are fine) instead of the\n"
    "                   font file itself.\n"
    "  --help           show this text.\n"
    "\n"
    "Every font must hold a glyph for \"W\": its height sets the font's ascent.\n"
    "Contours are filled even-odd, so fonts whose contours overlap show holes there.\n";

// Command bytes of a glyph outline stream.
enum : uint8_t {
    kCmdLeftFill = 2,
    kCmdMove = 4,
    kCmdLine = 5,
    kCmdQuad = 6,
    kCmdEnd = 8,
};

constexpr int kHeaderSize = 12;
constexpr int kRecordSize = 18;
constexpr int kMaxGlyphs = 65535;

struct Range {
    uint32_t first;
    uint32_t last;
};

struct Glyph {
    uint32_t code = 0;
    int16_t xMin = 0, xMax = 0, yMin = 0, yMax = 0, advance = 0;
    std::vector<uint8_t> stream;
};

// Collects one glyph's outline from FreeType's decomposition, in output units.
struct OutlineWriter {
    double scale = 1.0;  // 1/128 output units per FreeType unit
    std::vector<uint8_t>* out = nullptr;
    bool open = false;
    double startX = 0, startY = 0, penX = 0, penY = 0;
    bool overflow = false;
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool any = false;

    int16_t Coord(double v) {
        long r = std::lround(v);
        if (r < -32768 || r > 32767) {
            overflow = true;
            r = std::clamp(r, -32768L, 32767L);
        }
        return static_cast<int16_t>(r);
    }
    void Put16(int16_t v) {
        out->push_back(static_cast<uint8_t>(v & 0xff));
        out->push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xff));
    }
    void Point(double x, double y) {
        int16_t ix = Coord(x * scale);
        int16_t iy = Coord(-y * scale);  // y grows downwards in the output
        Put16(ix);
        Put16(iy);
        if (!any) {
            xMin = xMax = ix;
            yMin = yMax = iy;
            any = true;
        }
        xMin = std::min<int>(xMin, ix);
        xMax = std::max<int>(xMax, ix);
        yMin = std::min<int>(yMin, iy);
        yMax = std::max<int>(yMax, iy);
    }
    void Close() {
        if (open && (penX != startX || penY != startY)) {
            out->push_back(kCmdLine);
            Point(startX, startY);
        }
        open = false;
    }
    void Move(double x, double y) {
        Close();
        out->push_back(kCmdMove);
        Point(x, y);
        startX = penX = x;
        startY = penY = y;
        open = true;
    }
    void Line(double x, double y) {
        out->push_back(kCmdLine);
        Point(x, y);
        penX = x;
        penY = y;
    }
    void Quad(double cx, double cy, double x, double y) {
        out->push_back(kCmdQuad);
        Point(cx, cy);
        Point(x, y);
        penX = x;
        penY = y;
    }
};

int MoveTo(const FT_Vector* to, void* user) {
    static_cast<OutlineWriter*>(user)->Move(to->x, to->y);
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    static_cast<OutlineWriter*>(user)->Line(to->x, to->y);
    return 0;
}
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    static_cast<OutlineWriter*>(user)->Quad(c->x, c->y, to->x, to->y);
    return 0;
}
// A cubic becomes four quadratic pieces: each quarter of the cubic is approximated by the
// quadratic whose control point is the mean of the two control points extended to the curve's
// tangents, close enough at text sizes.
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWriter*>(user);
    double p0x = w->penX, p0y = w->penY;
    auto at = [&](double t, double& x, double& y) {
        double u = 1 - t;
        x = u * u * u * p0x + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x + t * t * t * to->x;
        y = u * u * u * p0y + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y + t * t * t * to->y;
    };
    constexpr int kPieces = 4;
    for (int i = 0; i < kPieces; ++i) {
        double t0 = double(i) / kPieces, t1 = double(i + 1) / kPieces, tm = (t0 + t1) / 2;
        double ax, ay, bx, by, mx, my;
        at(t0, ax, ay);
        at(t1, bx, by);
        at(tm, mx, my);
        // The quadratic through a, b with its midpoint at m has control 2m - (a + b) / 2.
        w->Quad(2 * mx - (ax + bx) / 2, 2 * my - (ay + by) / 2, bx, by);
    }
    return 0;
}

bool ParseCode(const std::string& text, uint32_t& out) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (end == text.c_str() || *end != 0 || v > 0x10ffff)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool ParseRange(const std::string& text, Range& out) {
    size_t dash = text.find('-', 1);
    if (dash == std::string::npos) {
        if (!ParseCode(text, out.first))
            return false;
        out.last = out.first;
        return true;
    }
    return ParseCode(text.substr(0, dash), out.first) &&
           ParseCode(text.substr(dash + 1), out.last) && out.first <= out.last;
}

bool ConvertGlyph(FT_Face face, uint32_t code, double scale, Glyph& glyph) {
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0)
        return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    glyph.code = code;
    OutlineWriter writer;
    writer.scale = scale;
    writer.out = &glyph.stream;
    glyph.stream.push_back(kCmdLeftFill);
    glyph.stream.push_back(1);
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &writer) != 0)
        return false;
    writer.Close();
    glyph.stream.push_back(kCmdEnd);
    if (writer.overflow) {
        std::fprintf(stderr, "mvec_convert: glyph U+%04X does not fit; lower --units\n", code);
        return false;
    }
    glyph.xMin = static_cast<int16_t>(writer.xMin);
    glyph.xMax = static_cast<int16_t>(writer.xMax);
    glyph.yMin = static_cast<int16_t>(writer.yMin);
    glyph.yMax = static_cast<int16_t>(writer.yMax);
    long advance = std::lround(face->glyph->metrics.horiAdvance * scale);
    glyph.advance = static_cast<int16_t>(std::clamp(advance, 0L, 32767L));
    return true;
}

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(i < 4 ? (v >> (8 * i)) & 0xff : 0));
    }
}

std::vector<uint8_t> BuildFile(const std::vector<Glyph>& glyphs) {
    std::vector<uint8_t> file = {'M', 'V', 'C', '4'};
    Put(file, static_cast<uint32_t>(glyphs.size()), 2);
    Put(file, 0, 6);
    uint32_t offset = kHeaderSize + kRecordSize * static_cast<uint32_t>(glyphs.size());
    for (const Glyph& g : glyphs) {
        Put(file, g.code, 4);
        for (int16_t v : {g.xMin, g.xMax, g.yMin, g.yMax, g.advance}) {
            Put(file, static_cast<uint16_t>(v), 2);
        }
        Put(file, offset, 4);
        offset += static_cast<uint32_t>(g.stream.size());
    }
    for (const Glyph& g : glyphs)
        file.insert(file.end(), g.stream.begin(), g.stream.end());
    return file;
}

bool WriteCpp(const std::string& path, const std::string& symbol,
              const std::vector<uint8_t>& data) {
    std::string ns, name = symbol;
    size_t colons = symbol.rfind("::");
    if (colons != std::string::npos) {
        ns = symbol.substr(0, colons);
        name = symbol.substr(colons + 2);
    }
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    out << "// Generated by mvec_convert; do not edit.\n#include <cstddef>\n\n";
    if (!ns.empty())
        out << "namespace " << ns << " {\n\n";
    out << "extern const unsigned char " << name << "[];\n";
    out << "extern const std::size_t " << name << "Size;\n";
    out << "const std::size_t " << name << "Size = " << data.size() << ";\n";
    out << "alignas(8) const unsigned char " << name << "[] = {";
    for (size_t i = 0; i < data.size(); ++i) {
        out << (i % 20 == 0 ? "\n    " : " ") << static_cast<int>(data[i]) << ",";
    }
    out << "\n};\n";
    if (!ns.empty())
        out << "\n}  // namespace " << ns << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Range> ranges;
    std::vector<std::string> positional;
    std::string cppSymbol;
    double units = 64;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        bool hasValue = i + 1 < argc;
        if (arg == "--range" && hasValue) {
            Range r{};
            if (!ParseRange(argv[++i], r)) {
                std::fprintf(stderr, "mvec_convert: bad range '%s'\n", argv[i]);
                return 2;
            }
            ranges.push_back(r);
        } else if (arg == "--units" && hasValue) {
            units = std::atof(argv[++i]);
            if (!(units >= 1 && units <= 1024)) {
                std::fprintf(stderr, "mvec_convert: --units must be 1 to 1024\n");
                return 2;
            }
        } else if (arg == "--emit-cpp" && hasValue) {
            cppSymbol = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "mvec_convert: unknown option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (ranges.empty()) {
        ranges = {{32, 126},    {160, 383},   {8211, 8212}, {8216, 8222},
                  {8226, 8226}, {8230, 8230}, {8364, 8364}, {8482, 8482}};
    }

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "mvec_convert: FreeType did not start\n");
        return 1;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, positional[0].c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "mvec_convert: cannot read font '%s'\n", positional[0].c_str());
        FT_Done_FreeType(library);
        return 1;
    }
    double scale = 128.0 * units / face->units_per_EM;

    std::vector<uint32_t> codes;
    for (const Range& r : ranges) {
        for (uint32_t c = r.first; c <= r.last; ++c)
            codes.push_back(c);
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

    std::vector<Glyph> glyphs;
    bool hasW = false;
    for (uint32_t code : codes) {
        Glyph g;
        if (!ConvertGlyph(face, code, scale, g))
            continue;
        hasW = hasW || code == 'W';
        glyphs.push_back(std::move(g));
        if (glyphs.size() == kMaxGlyphs)
            break;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!hasW) {
        std::fprintf(stderr, "mvec_convert: the font has no glyph for \"W\"\n");
        return 1;
    }

    std::vector<uint8_t> file = BuildFile(glyphs);
    bool ok;
    if (!cppSymbol.empty()) {
        ok = WriteCpp(positional[1], cppSymbol, file);
    } else {
        std::ofstream out(positional[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
        ok = static_cast<bool>(out);
    }
    if (!ok) {
        std::fprintf(stderr, "mvec_convert: cannot write '%s'\n", positional[1].c_str());
        return 1;
    }
    return 0;
}
