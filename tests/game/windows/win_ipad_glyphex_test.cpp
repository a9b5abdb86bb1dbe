// The diary's glyphex application: what the game's variables hold about the eight parts when the
// diary opens decides which groups show, which buttons still take presses and which lights are
// lit; windows the rules do not touch stay as the script laid them out.
#include "game/windows/win_ipad_glyphex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/game_vars.h"
#include "tests/game/windows/dialog_world.h"

namespace {

std::string Description() {
    std::string text = "win_ipad_glyphex{ name = 'ipad_app3', w = 720, h = 320,\n";
    for (int part = 1; part <= 8; ++part) {
        const std::string prefix = "ipad_app3_f" + std::to_string(part);
        text += "  Window{ name = '" + prefix + "', w = 100, h = 120,\n" + "    Button{ name = '" +
                prefix + "_button', w = 100, h = 100 },\n" + "    Window{ name = '" + prefix +
                "_led_on', w = 16, h = 16 } },\n";
    }
    return text + "  Window{ name = 'ipad_app3_last', w = 100, h = 20 } }()\n";
}

struct GlyphexApp : ::testing::Test, dialog_test::DialogWorld {
    GlyphexApp() { game_vars::get().clear(); }
    ~GlyphexApp() override {
        scripted.manager.Shutdown();
        game_vars::get().clear();
    }
    static bool Enabled(KS50::TWindow* from, const std::string& name) {
        KS50::TWindow* child = from->FindChild(name.c_str(), -1);
        return child != nullptr && child->HasFlags(KS50::kWindowEnabled);
    }
};

TEST_F(GlyphexApp, ThePartsShowAsTheGameRecordedThem) {
    struct part_case {
        std::vector<int> enabled;
        std::vector<int> solved;
        int part;
        bool group_shown;
        bool button_enabled;
        bool light_shown;
        bool last_shown;
    };
    const part_case cases[] = {
        {{}, {}, 1, false, true, false, false},  // nothing known: all hidden
        {{}, {}, 8, false, true, false, false},
        {{3}, {}, 3, true, true, false, false},   // found, not solved: light off
        {{3}, {3}, 3, true, false, true, false},  // solved: light on, button done
        {{}, {5}, 5, false, false, true, false},  // solved unseen: still hidden
        {{8}, {}, 8, true, true, false, true},    // the last part known
        {{1, 2, 8}, {2}, 2, true, false, true, true},
    };
    for (const part_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "part " << c.part << ", case " << (&c - cases));
        game_vars& vars = game_vars::get();
        vars.clear();
        for (int part : c.enabled) {
            vars.glyphex_enable_part(part);
        }
        for (int part : c.solved) {
            vars.glyphex_solve_part(part);
        }
        auto* app = Open<win_ipad_glyphex>(Description(), "ipad_app3");
        ASSERT_NE(app, nullptr);
        const std::string prefix = "ipad_app3_f" + std::to_string(c.part);
        EXPECT_EQ(Shown(app, prefix.c_str()), c.group_shown);
        EXPECT_EQ(Enabled(app, prefix + "_button"), c.button_enabled);
        EXPECT_EQ(Shown(app, (prefix + "_led_on").c_str()), c.light_shown);
        EXPECT_EQ(Shown(app, "ipad_app3_last"), c.last_shown);
        // The button itself is never hidden, the light never disabled.
        EXPECT_TRUE(Shown(app, (prefix + "_button").c_str()));
        EXPECT_TRUE(Enabled(app, prefix + "_led_on"));
        Close();
    }
}

TEST_F(GlyphexApp, ItFadesInAsAnyApplicationOfTheDiary) {
    scripted.script->DoLuaString("ipad = { app_alpha_time = 0.5 }");
    auto* app = Open<win_ipad_glyphex>(Description(), "ipad_app3");
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->IsKindOf(win_ipad_app::ClassId()));
    app->app_show(true);
    EXPECT_FLOAT_EQ(app->fade_get().base, 0.5f);
    EXPECT_TRUE(app->fade_get().running());
}

}  // namespace
