// make_demo_pictures: writes the pictures of the demo game (scenes, curtains, loading bar,
// pointers, description box), made from nothing but arithmetic:
//
//   make_demo_pictures [FOLDER]   writes the pictures under FOLDER (default: assets)
//   make_demo_pictures --list     prints each picture's file, size and main colour
//   make_demo_pictures --help
//
// Scene pictures are flat colours, so a play test can tell the scenes apart by one pixel; the
// list printed by --list is what such a test may rely on.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "core/text/format.h"

namespace {

const char kUsage[] =
    "Usage: make_demo_pictures [FOLDER]\n"
    "       make_demo_pictures --list\n"
    "\n"
    "Writes the demo game's pictures under FOLDER (default: assets), creating folders as\n"
    "needed: each scene's background, its objects and the inventory item (flat colours with a\n"
    "darker rim), the curtains misc/story/story_hole.png and story_plain.png, the loading bar\n"
    "misc/bar/*, the pointers misc/pointers/*, the description box's background, the main\n"
    "menu's buttons, glow and logo frames (windows/menu/*) and the cut-scene's title card.\n"
    "The output is the same on every run.\n"
    "\n"
    "  --list  print each picture: file, width, height and its main colour (red green blue\n"
    "          alpha), without writing anything\n"
    "  --help  show this text\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

struct Rgba {
    uint8_t r, g, b, a;
};

enum class Shape {
    kFlat,     // one colour all over
    kPanel,    // the colour with a 4-pixel rim at half its brightness
    kHole,     // the colour with a transparent round hole in the middle
    kPointer,  // an arrow in the top-left corner, pointing up-left; the rest transparent
};

struct Picture {
    const char* file;
    int width;
    int height;
    Rgba colour;
    Shape shape;
};

// Scene positions the scene scripts use are in the comments: the middle of each picture.
const Picture kPictures[] = {
    // The hall: background, the door to the garden (820, 380), the lamp that refuses (220, 360).
    {"scenes/hall/hall_bg.png", 1024, 768, {196, 148, 92, 255}, Shape::kFlat},
    {"scenes/hall/door.png", 140, 260, {110, 62, 30, 255}, Shape::kPanel},
    {"scenes/hall/lamp.png", 80, 120, {230, 210, 90, 255}, Shape::kPanel},
    // The garden: background, the hatch down to the cellar (700, 560), the well (260, 420).
    {"scenes/garden/garden_bg.png", 1024, 768, {84, 156, 76, 255}, Shape::kFlat},
    {"scenes/garden/hatch.png", 180, 120, {90, 70, 50, 255}, Shape::kPanel},
    {"scenes/garden/well.png", 150, 150, {150, 150, 160, 255}, Shape::kPanel},
    // The cellar: background, the ladder up to the house (512, 300), the barrel (800, 520).
    {"scenes/cellar/cellar_bg.png", 1024, 768, {72, 84, 140, 255}, Shape::kFlat},
    {"scenes/cellar/ladder.png", 100, 300, {160, 120, 70, 255}, Shape::kPanel},
    {"scenes/cellar/barrel.png", 120, 160, {120, 70, 40, 255}, Shape::kPanel},
    // The inventory's one item.
    {"scenes/items/key.png", 64, 64, {220, 190, 60, 255}, Shape::kPanel},
    // Curtains: drawn at 2.5 and 2.0 times their size over the 1024 x 768 screen.
    {"misc/story/story_hole.png", 410, 308, {0, 0, 0, 220}, Shape::kHole},
    {"misc/story/story_plain.png", 512, 384, {0, 0, 0, 255}, Shape::kFlat},
    // The loading bar: the holder, the bar cropped to the progress, the screen darkener.
    {"misc/bar/progress_holder.jpg", 420, 36, {60, 60, 60, 255}, Shape::kFlat},
    {"misc/bar/progress_bar.jpg", 400, 24, {230, 150, 40, 255}, Shape::kFlat},
    {"misc/bar/darkener.png", 1024, 768, {0, 0, 0, 160}, Shape::kFlat},
    // Pointers: the system pictures and the game's own (misc/pointers/cursor_conf.lua).
    {"misc/pointers/normal.png", 32, 32, {250, 250, 250, 255}, Shape::kPointer},
    {"misc/pointers/windows.png", 32, 32, {255, 255, 255, 255}, Shape::kPointer},
    {"misc/pointers/arrow.png", 32, 32, {240, 240, 240, 255}, Shape::kPointer},
    {"misc/pointers/hand.png", 32, 32, {250, 200, 120, 255}, Shape::kPointer},
    {"misc/pointers/look.png", 32, 32, {120, 200, 250, 255}, Shape::kPointer},
    {"misc/pointers/walk.png", 32, 32, {140, 240, 140, 255}, Shape::kPointer},
    {"misc/pointers/grab.png", 32, 32, {250, 150, 150, 255}, Shape::kPointer},
    {"misc/pointers/talk.png", 32, 32, {220, 160, 250, 255}, Shape::kPointer},
    // The description box's background.
    {"misc/description/background.png", 640, 90, {20, 20, 32, 200}, Shape::kFlat},
    // The main menu (windows/menu/menu.lua): the buttons' three looks (normal, down, rollover),
    // the glow drawn additively behind them, the logo's frames and the cut-scene's title card.
    {"windows/menu/button.png", 240, 44, {40, 56, 110, 230}, Shape::kPanel},
    {"windows/menu/button_down.png", 240, 44, {24, 34, 70, 230}, Shape::kPanel},
    {"windows/menu/button_over.png", 240, 44, {70, 96, 180, 230}, Shape::kPanel},
    {"windows/menu/buttons_base.png", 300, 420, {30, 30, 60, 110}, Shape::kPanel},
    {"windows/menu/logo/logo0000.png", 360, 90, {200, 150, 60, 255}, Shape::kPanel},
    {"windows/menu/logo/logo0001.png", 360, 90, {215, 165, 70, 255}, Shape::kPanel},
    {"windows/menu/logo/logo0002.png", 360, 90, {230, 180, 80, 255}, Shape::kPanel},
    {"windows/menu/logo/logo0003.png", 360, 90, {215, 165, 70, 255}, Shape::kPanel},
    {"videos/cutscene_title.png", 400, 80, {250, 230, 200, 220}, Shape::kPanel},
};

Rgba PixelOf(const Picture& picture, int x, int y) {
    const Rgba c = picture.colour;
    switch (picture.shape) {
        case Shape::kFlat:
            return c;
        case Shape::kPanel: {
            const int rim = 4;
            if (x < rim || y < rim || x >= picture.width - rim || y >= picture.height - rim) {
                return {uint8_t(c.r / 2), uint8_t(c.g / 2), uint8_t(c.b / 2), c.a};
            }
            return c;
        }
        case Shape::kHole: {
            const double dx = x + 0.5 - picture.width / 2.0;
            const double dy = y + 0.5 - picture.height / 2.0;
            return std::sqrt(dx * dx + dy * dy) < 48.0 ? Rgba{0, 0, 0, 0} : c;
        }
        case Shape::kPointer: {
            // A right triangle with its corner on the hot spot, outlined in black.
            const int size = 20;
            if (x + y > size || x > size || y > size) {
                return {0, 0, 0, 0};
            }
            const bool edge = x == 0 || y == 0 || x + y >= size - 1;
            return edge ? Rgba{0, 0, 0, 255} : c;
        }
    }
    return c;
}

// Blue, green, red, alpha per pixel, rows top to bottom: what the image savers take.
std::vector<uint8_t> Render(const Picture& picture) {
    std::vector<uint8_t> pixels(size_t(picture.width) * size_t(picture.height) * 4);
    size_t at = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgba p = PixelOf(picture, x, y);
            pixels[at++] = p.b;
            pixels[at++] = p.g;
            pixels[at++] = p.r;
            pixels[at++] = p.a;
        }
    }
    return pixels;
}

bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool Write(const Picture& picture) {
    const std::vector<uint8_t> pixels = Render(picture);
    const KS50::TString name = KS50::Format("user:%s", picture.file);
    const int rowBytes = picture.width * 4;
    const bool written =
        EndsWith(picture.file, ".jpg")
            ? KS50::SaveJpegImage(name, 0.95f, picture.width, picture.height, rowBytes,
                                  pixels.data())
            : KS50::SavePngImage(name, picture.width, picture.height, rowBytes, pixels.data());
    if (!written) {
        std::fprintf(stderr, "make_demo_pictures: cannot write %s\n", picture.file);
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-' && std::strcmp(argv[1], "--help") != 0 &&
                     std::strcmp(argv[1], "--list") != 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Picture& p : kPictures) {
            std::printf("%s %d %d %d %d %d %d\n", p.file, p.width, p.height, p.colour.r, p.colour.g,
                        p.colour.b, p.colour.a);
        }
        return 0;
    }
    // The pictures are written as the player's files would be: "user:" names under FOLDER.
    KS50::TFileSystemRoots roots;
    roots.user = argc == 2 ? argv[1] : "assets";
    KS50::SetFileSystemRoots(roots);
    bool ok = true;
    for (const Picture& picture : kPictures) {
        ok = Write(picture) && ok;
    }
    return ok ? 0 : 1;
}
