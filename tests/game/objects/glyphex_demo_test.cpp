// The demo's glyphex scene against its pictures: every part (and the frame) is taken by a press
// at its middle, its outline covers every pixel the player sees of it, and no outline reaches
// past its picture, so the judged overlaps are the ones the player sees.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/ent_masked_sprite.h"

namespace {

namespace fs = std::filesystem;

// Two steps up from tests/data is the source root. A trailing slash in the macro would use up one
// of the steps.
fs::path Assets() {
    // KS50_TEST_DATA names tests/data in the source tree.
    return fs::path(KS50_TEST_DATA).parent_path().parent_path() / "assets";
}

struct rgba_picture {
    int width = 0;
    int height = 0;
    // Rows from the top down, four bytes a pixel in the order red, green, blue, alpha, with no
    // padding.
    std::vector<std::uint8_t> pixels;
    // There is no range check, so the caller stays inside the picture. In a picture 10 wide, pixel
    // (3, 2) has its alpha at (2 * 10 + 3) * 4 + 3 = 95.
    std::uint8_t alpha(int x, int y) const {
        return pixels[(static_cast<size_t>(y) * width + x) * 4 + 3];
    }
};

// Uses libpng's simplified reader, which converts any PNG to RGBA. On false, `out` must not be
// used: its pixels may be resized while its size is still unset.
bool ReadPicture(const fs::path& file, rgba_picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        return false;
    }
    // The format has to be set before the buffer is sized, since PNG_IMAGE_SIZE counts the bytes
    // by it.
    image.format = PNG_FORMAT_RGBA;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // The 0 asks for tightly packed rows, which the index in `alpha` relies on.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return true;
}

TEST(GlyphexDemo, EachPartIsTakenAtItsMiddleAndItsOutlineIsItsPicture) {
    std::ifstream in(Assets() / "scenes/glyphex/scene.lua", std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    KS50::TScript script;
    script.DoLuaString(text.c_str());
    std::unique_ptr<KS50::TLuaTable> level = script.GetGlobalTable("level");
    ASSERT_TRUE(level);

    std::vector<std::string> checked;
    // Lua lists count from 1, and the first missing index ends the walk, so a gap would hide the
    // entries after it.
    for (int i = 1;; ++i) {
        std::unique_ptr<KS50::TLuaTable> entry = level->GetTableAt(i);
        if (!entry) {
            break;
        }
        const std::string name = entry->GetString("name", "").CStr();
        // Takes names that begin with "part_" and the frame itself; other scene objects are not
        // judged.
        if (name.rfind("part_", 0) != 0 && name != "glyphex_frame") {
            continue;
        }
        std::unique_ptr<KS50::TLuaTable> sprites = entry->GetTable("sprites");
        ASSERT_TRUE(sprites) << name;
        // Only the first sprite of an entry is measured.
        std::unique_ptr<KS50::TLuaTable> first = sprites->GetTableAt(1);
        ASSERT_TRUE(first) << name;
        rgba_picture picture;
        ASSERT_TRUE(ReadPicture(Assets() / first->GetString("filename", "").CStr(), picture))
            << name;
        const float x = static_cast<float>(first->GetNumber("x_rational", 0));
        const float y = static_cast<float>(first->GetNumber("y_rational", 0));
        ent_masked_sprite sprite;
        sprite.size_set(picture.width, picture.height);
        sprite.pos_set(x, y);
        // An entry may have no outline; the sprite's `poly` then stays empty.
        if (std::unique_ptr<KS50::TLuaTable> poly = first->GetTable("poly")) {
            for (int p = 1;; ++p) {
                std::unique_ptr<KS50::TLuaTable> point = poly->GetTableAt(p);
                if (!point) {
                    break;
                }
                const float px = static_cast<float>(point->GetNumber("x_rational", 0));
                const float py = static_cast<float>(point->GetNumber("y_rational", 0));
                // Points are offsets from the picture's centre, so half the size is the limit.
                // Dividing by 2.0f keeps the half of an odd size: 101 allows 50.5.
                EXPECT_LE(std::abs(px), picture.width / 2.0f) << name << " point " << p;
                EXPECT_LE(std::abs(py), picture.height / 2.0f) << name << " point " << p;
                sprite.poly.push_back({px, py});
            }
        }
        EXPECT_TRUE(sprite.hit_test(x, y)) << name << " at its middle";
        // Every pixel drawn is inside the outline (at the pixel's centre).
        const float left = x - picture.width / 2;
        // Integer division keeps the corner on a whole pixel when the position is whole.
        const float top = y - picture.height / 2;
        int missed = 0;
        for (int py = 0; py < picture.height; ++py) {
            for (int px = 0; px < picture.width; ++px) {
                // Any alpha above 0 counts as drawn, even a faint edge; fully transparent pixels
                // may lie outside the outline.
                if (picture.alpha(px, py) != 0 &&
                    !sprite.hit_test(left + px + 0.5f, top + py + 0.5f)) {
                    // Counted instead of checked one by one, so a bad outline gives one failure
                    // with its size, not thousands.
                    ++missed;
                }
            }
        }
        EXPECT_EQ(missed, 0) << name << ": pixels drawn outside its outline";
        checked.push_back(name);
    }
    // The exact list, in scene order, keeps the test from passing when the loop found nothing, and
    // catches a part that is renamed, added or moved.
    EXPECT_EQ(checked,
              (std::vector<std::string>{"part_1", "part_2", "part_3", "part_4", "glyphex_frame"}));
}

}  // namespace
