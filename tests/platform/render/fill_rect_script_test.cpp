// The window script's FillRect with numbers no rectangle or colour can hold: corners are held
// to a bound far off any screen and then clipped to it, channels to 0..1 (NaN reads 0).
#include <string>
#include <utility>
#include <vector>

#include "tests/core/window/scripted_screen.h"
#include "tests/platform/render/renderer_fixture.h"

namespace KS50::test {
namespace {

class FillRectScriptTest : public RendererTest {
protected:
    void Fill(const std::string& rect, const std::string& colour) {
        device_.ClearRecord();
        screen_.script->DoLuaString(("FillRect(" + rect + ", " + colour + ")").c_str());
        TRendererData::Get()->FlushDrawCache();
    }
    // The corners of the one quad drawn; empty when nothing or more was drawn.
    std::vector<std::pair<float, float>> Drawn() const {
        std::vector<std::pair<float, float>> out;
        if (device_.draws.size() == 1) {
            const auto* q = reinterpret_cast<const TVertex2d*>(device_.draws[0].vertices.data());
            for (int i = 0; i < 4; ++i) {
                out.emplace_back(q[i].x, q[i].y);
            }
        }
        return out;
    }
    uint32_t Colour() const {
        return device_.draws.size() == 1
                   ? reinterpret_cast<const TVertex2d*>(device_.draws[0].vertices.data())
                         ->color.GetValue()
                   : 0;
    }

    TScriptedScreen screen_;
};

TEST_F(FillRectScriptTest, CornersAndChannelsNoFillCanTakeAreHeld) {
    using Corners = std::vector<std::pair<float, float>>;
    const Corners whole{{0, 0}, {1024, 0}, {1024, 768}, {0, 768}};
    struct Case {
        const char* rect;
        const char* colour;
        Corners corners;
        uint32_t argb;
    } cases[] = {
        {"{-1e10, -1e10, 1e10, 1e10}", "{1, 0/0, 1/0, 1}", whole, 0xFFFF00FFu},
        {"{-1/0, -1/0, 1/0, 1/0}", "{-1, 2, 0.5, 1e300}", whole, 0xFF00FF7Fu},
        {"{0/0, 0/0, 10, 10}", "{1, 1, 1, 1}", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0xFFFFFFFFu},
        {"{1/0, 0, -1/0, 10}", "{1, 1, 1, 1}", {}, 0},  // left of its own left: nothing
        {"{2147483647, 0, 2147483648, 10}", "{1, 1, 1, 1}", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect);
        Fill(c.rect, c.colour);
        EXPECT_EQ(Drawn(), c.corners);
        EXPECT_EQ(Colour(), c.argb);
    }
}

}  // namespace
}  // namespace KS50::test
