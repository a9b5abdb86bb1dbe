// The window kinds an alpha fade can reach.
#include "game/model/window_alpha.h"

#include <gtest/gtest.h>

#include "core/window/image_control.h"
#include "core/window/slider.h"
#include "core/window/text_control.h"
#include "core/window/text_edit.h"
#include "core/window/window.h"

namespace {

// The setter takes a base window pointer and reports whether the window's kind has an alpha to
// set. A plain window and a null pointer both give false. The slider is checked by its return
// value alone, the other three also by reading the alpha back.
TEST(WindowAlpha, ImagesTextsEditsAndSlidersTakeItOthersRefuse) {
    KS50::TImage image(false);
    KS50::TText text;
    KS50::TTextEdit edit;
    KS50::TSlider slider;
    KS50::TWindow plain;
    EXPECT_TRUE(window_alpha_set(&image, 0.25f));
    EXPECT_FLOAT_EQ(image.GetAlpha(), 0.25f);
    EXPECT_TRUE(window_alpha_set(&text, 0.5f));
    EXPECT_FLOAT_EQ(text.GetAlpha(), 0.5f);
    EXPECT_TRUE(window_alpha_set(&edit, 0.75f));
    EXPECT_FLOAT_EQ(edit.GetAlpha(), 0.75f);
    EXPECT_TRUE(window_alpha_set(&slider, 0.125f));
    EXPECT_FALSE(window_alpha_set(&plain, 0.5f));
    EXPECT_FALSE(window_alpha_set(nullptr, 0.5f));
}

}  // namespace
