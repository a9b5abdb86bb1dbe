// The diary's application base: a chosen application fades in over "app_alpha_time" and ends
// exactly opaque; without a fade time it is opaque at once; hiding makes it transparent. Its
// own entities and its descendant windows take the same alpha.
#include "game/windows/win_ipad_app.h"

#include <gtest/gtest.h>

#include <string>

#include "core/window/text_control.h"
#include "game/model/entity.h"
#include "game/model/frame_time.h"
#include "tests/game/windows/dialog_world.h"

namespace {

constexpr const char* kTypeName = "test_ipad_app";

// An application window with a text two levels down and one entity of its own.
struct DiaryApp : ::testing::Test, dialog_test::DialogWorld {
    DiaryApp() { scripted.manager.RegisterWindowType(kTypeName, win_ipad_app::ClassId()); }

    win_ipad_app* Open(const std::string& settings) {
        app = DialogWorld::Open<win_ipad_app>(
            settings +
                "test_ipad_app{ name = 'ipad_app1', w = 200, h = 100,\n"
                "  Window{ name = 'ipad_app1_page', w = 200, h = 100,\n"
                "    Text{ name = 'ipad_app1_label', w = 100, h = 20 } } }()\n",
            "ipad_app1");
        if (app != nullptr) {
            app->fade_add(&picture);
        }
        return app;
    }
    // One frame of that many seconds.
    void Frame(float seconds) {
        game_frame_time_set(seconds);
        app->Draw();
    }
    float LabelAlpha() {
        return static_cast<KS50::TText*>(app->FindChild("ipad_app1_label", -1))->GetAlpha();
    }

    win_ipad_app* app = nullptr;
    ent_2d picture;
};

TEST_F(DiaryApp, AChosenApplicationFadesInAndEndsExactlyOpaque) {
    ASSERT_NE(Open("ipad = { app_alpha_time = 0.5 }\n"), nullptr);
    app->app_show(false);
    EXPECT_FALSE(app->HasFlags(KS50::kWindowVisible));
    EXPECT_FLOAT_EQ(LabelAlpha(), 0);
    app->app_show(true);
    EXPECT_TRUE(app->HasFlags(KS50::kWindowVisible));
    Frame(0.125f);
    EXPECT_FLOAT_EQ(app->alpha_get(), 0.25f);
    EXPECT_FLOAT_EQ(LabelAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(picture.alpha, 0.25f);
    Frame(0.3f);
    EXPECT_FLOAT_EQ(LabelAlpha(), 0.85f);
    Frame(0.1f);  // runs out: opaque, not the 1.05 the step would give
    EXPECT_FLOAT_EQ(LabelAlpha(), 1);
    EXPECT_FLOAT_EQ(picture.alpha, 1);
    picture.alpha_set(0.5f);
    Frame(0.25f);  // a finished fade sets nothing more
    EXPECT_FLOAT_EQ(picture.alpha, 0.5f);
}

TEST_F(DiaryApp, WithoutAFadeTimeAChosenApplicationIsOpaqueAtOnce) {
    for (const char* settings : {"ipad = { app_alpha_time = 0 }\n", "ipad = {}\n", ""}) {
        SCOPED_TRACE(settings);
        ASSERT_NE(Open(settings), nullptr);
        app->app_show(false);
        app->app_show(true);
        EXPECT_FLOAT_EQ(LabelAlpha(), 1);
        EXPECT_FLOAT_EQ(picture.alpha, 1);
        EXPECT_FALSE(app->fade_get().running());
        Close();
    }
}

TEST_F(DiaryApp, ChosenAgainItFadesFromTransparentOnceMore) {
    ASSERT_NE(Open("ipad = { app_alpha_time = 0.5 }\n"), nullptr);
    app->app_show(true);
    Frame(0.3f);
    Frame(0.3f);
    EXPECT_FLOAT_EQ(LabelAlpha(), 1);
    app->app_show(false);
    app->app_show(true);
    EXPECT_FLOAT_EQ(LabelAlpha(), 0);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(LabelAlpha(), 0.2f);
}

}  // namespace
