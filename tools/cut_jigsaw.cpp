// cut_jigsaw: cuts a picture into jigsaw pieces with round knobs, as the jigsaw puzzle loads
// them (BASE followed by two digits from 00, row by row, and ".png"), and makes the demo
// game's jigsaw:
//
//   cut_jigsaw [--columns N] [--rows N] PICTURE BASE   cuts a PNG picture
//   cut_jigsaw --demo [FOLDER]                        the atelier's picture, cut (default: assets)
//   cut_jigsaw --help
//
// Every piece picture is its cell of the grid plus a margin on each side wide enough for the
// knobs, so a piece drawn centred on its cell's centre puts its pixels back where they were.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "core/text/format.h"

namespace {

const char kUsage[] =
    "Usage: cut_jigsaw [--columns N] [--rows N] PICTURE BASE\n"
    "       cut_jigsaw --demo [FOLDER]\n"
    "\n"
    "Cuts the PNG PICTURE into N x N jigsaw pieces (default 4 columns, 3 rows) with round\n"
    "knobs and writes them as BASE00.png, BASE01.png and so on, row by row from the top left:\n"
    "the names the jigsaw puzzle loads with piece_base = BASE. Each piece is its cell plus a\n"
    "margin of a quarter of the cell's shorter side on every side, transparent outside the\n"
    "piece, with a darker rim; drawn centred on its cell's centre it lies where it was cut.\n"
    "\n"
    "  --demo [FOLDER]  write the demo game's jigsaw under FOLDER (default: assets): the\n"
    "                   generated picture scenes/atelier/picture.png (480 x 360), its 4 x 3\n"
    "                   pieces scenes/atelier/piece_00.png .. piece_11.png (180 x 180), a\n"
    "                   faint copy scenes/atelier/ghost.png and the board\n"
    "                   scenes/atelier/board.png (560 x 600: the cells' lines around the\n"
    "                   picture's place at 40, 10, see-through elsewhere). The output is the\n"
    "                   same on every run.\n"
    "  --help           show this text\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

constexpr int kDemoColumns = 4;
constexpr int kDemoRows = 3;
constexpr int kDemoWidth = 480;
constexpr int kDemoHeight = 360;
// The board picture, and where the picture lies in it.
constexpr int kBoardWidth = 560;
constexpr int kBoardHeight = 600;
constexpr int kBoardLeft = 40;
constexpr int kBoardTop = 10;
// The knobs' size and place, as parts of the cell's shorter side: a knob is a disc centred
// this far past the edge, inside the neighbour it reaches into; the margin holds it.
constexpr double kKnobRadius = 0.14;
constexpr double kKnobCentre = 0.10;
constexpr double kMargin = 0.25;

// Pixels as the image files hold them: blue, green, red, alpha, rows top to bottom.
struct image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    image(int w, int h) : width(w), height(h), bytes(size_t(w) * size_t(h) * 4, 0) {}
    uint8_t* at(int x, int y) { return &bytes[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* at(int x, int y) const {
        return &bytes[(size_t(y) * size_t(width) + size_t(x)) * 4];
    }
    void set(int x, int y, double r, double g, double b, double a = 255) {
        uint8_t* p = at(x, y);
        const auto byte = [](double v) {
            return uint8_t(std::lround(std::fmin(255, std::fmax(0, v))));
        };
        p[0] = byte(b);
        p[1] = byte(g);
        p[2] = byte(r);
        p[3] = byte(a);
    }
};

// The grid of a cut and which cell owns each pixel of the picture.
class cut {
public:
    cut(int width, int height, int columns, int rows)
        : width_(width), height_(height), columns_(columns), rows_(rows) {
        cell_w_ = double(width) / columns;
        cell_h_ = double(height) / rows;
        const double side = std::fmin(cell_w_, cell_h_);
        radius_ = kKnobRadius * side;
        offset_ = kKnobCentre * side;
        margin_ = int(std::ceil(kMargin * side));
    }

    int margin() const { return margin_; }
    int piece_width() const { return int(std::ceil(cell_w_)) + 2 * margin_; }
    int piece_height() const { return int(std::ceil(cell_h_)) + 2 * margin_; }
    double cell_w() const { return cell_w_; }
    double cell_h() const { return cell_h_; }

    // The number (row * columns + column) of the piece that owns the pixel's centre; -1
    // outside the picture.
    int owner(double px, double py) const {
        if (px < 0 || py < 0 || px >= width_ || py >= height_) {
            return -1;
        }
        const int column = std::min(int(px / cell_w_), columns_ - 1);
        const int row = std::min(int(py / cell_h_), rows_ - 1);
        // A knob of a neighbour reaching into this cell takes the pixel.
        const struct { int dc, dr; } sides[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& side : sides) {
            const int nc = column + side.dc;
            const int nr = row + side.dr;
            if (nc < 0 || nr < 0 || nc >= columns_ || nr >= rows_) {
                continue;
            }
            if (!knob_points_into(nc, nr, column, row)) {
                continue;
            }
            // The disc's centre: on the line through both cells' centres, `offset_` past the
            // shared edge into this cell.
            double cx = (column + 0.5) * cell_w_;
            double cy = (row + 0.5) * cell_h_;
            if (side.dc != 0) {
                const double edge = (side.dc < 0 ? column : column + 1) * cell_w_;
                cx = edge - side.dc * offset_;
            } else {
                const double edge = (side.dr < 0 ? row : row + 1) * cell_h_;
                cy = edge - side.dr * offset_;
            }
            if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius_ * radius_) {
                return nr * columns_ + nc;
            }
        }
        return row * columns_ + column;
    }

private:
    // Whether the knob on the edge between the two neighbouring cells belongs to `from`: a
    // checkered choice, so every piece has knobs both out and in.
    bool knob_points_into(int from_c, int from_r, int to_c, int to_r) const {
        const int c = std::min(from_c, to_c);
        const int r = std::min(from_r, to_r);
        const bool low_gives = ((r + c) % 2 == 0) == (from_r == to_r);
        const bool from_low = from_c < to_c || from_r < to_r;
        return low_gives == from_low;
    }

    int width_, height_, columns_, rows_;
    double cell_w_ = 0, cell_h_ = 0, radius_ = 0, offset_ = 0;
    int margin_ = 0;
};

// The piece `number`, with its rim darkened so neighbours stay apart on the tray.
image piece_of(const image& picture, const cut& grid, int columns, int number) {
    const int column = number % columns;
    const int row = number / columns;
    image piece(grid.piece_width(), grid.piece_height());
    const int left = int(std::lround(column * grid.cell_w())) - grid.margin();
    const int top = int(std::lround(row * grid.cell_h())) - grid.margin();
    const auto mine = [&](int x, int y) { return grid.owner(x + 0.5, y + 0.5) == number; };
    for (int y = 0; y < piece.height; ++y) {
        for (int x = 0; x < piece.width; ++x) {
            const int px = left + x;
            const int py = top + y;
            if (!mine(px, py)) {
                continue;
            }
            const bool rim =
                !mine(px - 1, py) || !mine(px + 1, py) || !mine(px, py - 1) || !mine(px, py + 1);
            const uint8_t* source = picture.at(px, py);
            const double shade = rim ? 0.55 : 1.0;
            piece.set(x, y, source[2] * shade, source[1] * shade, source[0] * shade, source[3]);
        }
    }
    return piece;
}

bool save(const std::string& name, const image& picture) {
    const bool written =
        KS50::SavePngImage(KS50::TString(("user:" + name).c_str()), picture.width, picture.height,
                           picture.width * 4, picture.bytes.data());
    if (!written) {
        std::fprintf(stderr, "cut_jigsaw: cannot write %s\n", name.c_str());
    }
    return written;
}

bool cut_all(const image& picture, int columns, int rows, const std::string& base) {
    const cut grid(picture.width, picture.height, columns, rows);
    bool ok = true;
    for (int number = 0; number < columns * rows; ++number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02d.png", number);
        ok = save(base + digits, piece_of(picture, grid, columns, number)) && ok;
    }
    return ok;
}

// The demo's picture: a sky fading to the horizon, a sun, a red barn, far hills and a
// ploughed field, so every piece shows something of its own.
image demo_picture() {
    image picture(kDemoWidth, kDemoHeight);
    for (int y = 0; y < kDemoHeight; ++y) {
        for (int x = 0; x < kDemoWidth; ++x) {
            const double t = double(y) / kDemoHeight;
            double r = 90 + 110 * t, g = 150 + 75 * t, b = 230 + 20 * t;
            const double sun = std::hypot(x - 380.0, y - 70.0);
            if (sun < 38) {
                r = 255, g = 220, b = 90;
            } else if (sun < 50) {
                r += (255 - r) * 0.4, g += (230 - g) * 0.4, b += (160 - b) * 0.4;
            }
            if (y > 190 + 25 * std::sin(x / 45.0)) {
                r = 90, g = 150 - 20 * t, b = 90;
            }
            const bool barn = x >= 80 && x < 170 && y >= 205 && y < 275;
            const bool roof = y >= 170 && y < 205 && std::abs(x - 125) < (y - 170) * 1.4;
            if (barn || roof) {
                r = roof ? 110 : 170, g = roof ? 40 : 50, b = roof ? 35 : 40;
                if (barn && x >= 110 && x < 140 && y >= 235) {
                    r = 70, g = 40, b = 30;  // the door
                }
            }
            if (y > 260 + 30 * std::sin(x / 70.0 + 1.3)) {
                const bool furrow = ((x + 2 * y) / 12) % 2 == 0;
                r = furrow ? 120 : 140, g = furrow ? 90 : 110, b = furrow ? 50 : 60;
            }
            picture.set(x, y, r, g, b);
        }
    }
    return picture;
}

bool write_demo(const std::string& folder) {
    KS50::TFileSystemRoots roots;
    roots.user = folder.c_str();
    KS50::SetFileSystemRoots(roots);
    const image picture = demo_picture();
    bool ok = save("scenes/atelier/picture.png", picture);
    ok = cut_all(picture, kDemoColumns, kDemoRows, "scenes/atelier/piece_") && ok;
    image ghost = picture;
    for (size_t at = 3; at < ghost.bytes.size(); at += 4) {
        ghost.bytes[at] = 70;
    }
    ok = save("scenes/atelier/ghost.png", ghost) && ok;
    // The board: the whole play area of the jigsaw, the picture's place and the tray under
    // it, since a drag can begin only on the jigsaw object; the cells' lines and a frame
    // around the picture, see-through everywhere else.
    image board(kBoardWidth, kBoardHeight);
    const int cell_w = kDemoWidth / kDemoColumns;
    const int cell_h = kDemoHeight / kDemoRows;
    for (int y = 0; y < kDemoHeight; ++y) {
        for (int x = 0; x < kDemoWidth; ++x) {
            const bool frame = x < 3 || y < 3 || x >= kDemoWidth - 3 || y >= kDemoHeight - 3;
            const bool line = x % cell_w == 0 || y % cell_h == 0;
            if (frame) {
                board.set(kBoardLeft + x, kBoardTop + y, 60, 45, 30, 255);
            } else if (line) {
                board.set(kBoardLeft + x, kBoardTop + y, 250, 245, 230, 110);
            }
        }
    }
    return save("scenes/atelier/board.png", board) && ok;
}

bool read_picture(const std::string& name, image& out) {
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    bool alpha = false;
    if (!KS50::LoadPngImage(KS50::TString(("user:" + name).c_str()), &pixels, &width, &height,
                            &alpha)) {
        std::fprintf(stderr, "cut_jigsaw: cannot read %s\n", name.c_str());
        return false;
    }
    out = image(width, height);
    std::memcpy(out.bytes.data(), pixels, out.bytes.size());
    KS50::FreePngPixels(pixels);
    return true;
}

// A whole number from 1 to 99; 0 for anything else.
int count_of(const char* text) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && n >= 1 && n <= 99 ? int(n) : 0;
}

// The "user:" folder is the file system's root, so names are absolute paths without their
// first "/".
std::string absolute(const std::string& name) {
    std::string path = name;
    if (path.empty() || path[0] != '/') {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here) == nullptr) {
            return std::string();
        }
        path = std::string(here) + "/" + path;
    }
    return path.substr(1);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.empty() && args[0] == "--demo") {
        if (args.size() > 2) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        return write_demo(args.size() == 2 ? args[1] : "assets") ? 0 : 1;
    }
    int columns = kDemoColumns;
    int rows = kDemoRows;
    std::vector<std::string> names;
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--columns" || args[i] == "--rows") && i + 1 < args.size()) {
            const int n = count_of(args[i + 1].c_str());
            if (n == 0) {
                std::fputs(kUsage, stderr);
                return 2;
            }
            (args[i] == "--columns" ? columns : rows) = n;
            ++i;
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            names.push_back(args[i]);
        }
    }
    if (names.size() != 2 || columns * rows > 100) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    KS50::TFileSystemRoots roots;
    roots.user = "/";
    KS50::SetFileSystemRoots(roots);
    image picture(0, 0);
    if (!read_picture(absolute(names[0]), picture)) {
        return 1;
    }
    if (picture.width < columns || picture.height < rows) {
        std::fprintf(stderr, "cut_jigsaw: %s is too small for %d x %d pieces\n", names[0].c_str(),
                     columns, rows);
        return 1;
    }
    return cut_all(picture, columns, rows, absolute(names[1])) ? 0 : 1;
}
