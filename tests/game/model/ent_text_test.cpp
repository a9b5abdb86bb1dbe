#include "game/model/ent_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/text/text_graphic.h"
#include "game/model/datatype.h"
#include "game/model/ent_text_teletype.h"
#include "game/model/ent_texture.h"
#include "game/model/entity_kinds.h"
#include "game/model/frame_time.h"
#include "game/model/var_bind_callback_table.h"

namespace {

using KS50::TString;

// A graphic that remembers what each draw was given instead of drawing.
class recording_graphic : public KS50::TTextGraphic {
public:
    explicit recording_graphic(const TString& text)
        : TTextGraphic(text, 100, 40, 0, "", 15, KS50::TColor(1, 1, 1, 1)) {}

    void Draw(const KS50::TVec2& position, unsigned max_height, float scale, float alpha,
              const std::shared_ptr<KS50::TTexture>&) override {
        at = position;
        height = max_height;
        drawn_scale = scale;
        drawn_alpha = alpha;
        shown.push_back(GetText().CStr());
    }

    KS50::TVec2 at;
    unsigned height = 0;
    float drawn_scale = 0;
    float drawn_alpha = 0;
    std::vector<std::string> shown;
};

// A text entity read from a layout table, the way a layout loader makes one.
struct LayoutText : ::testing::Test {
    void Read(ent_text& text, const char* fields) {
        script.DoLuaString((std::string("t = ") + fields).c_str());
        table = script.GetGlobalTable("t");
        binder.current = table.get();
        binder.node = &root;
        text.declare_layout_properties(binder);
        text.init();
    }

    KS50::TScript script;
    std::unique_ptr<KS50::TLuaTable> table;
    var_bind_callback_table binder;
    dt_table root;
};

TEST_F(LayoutText, AlignmentWordsGiveTheLayoutCode) {
    struct alignment_case {
        const char* fields;
        int code;
    };
    const alignment_case cases[] = {
        {"{halign = 'right', valign = 'bottom'}", 10},
        {"{halign = 'middle', valign = 'top'}", 5},
        {"{}", 5},
        {"{halign = 'left', valign = 'top'}", 0},
        {"{halign = 'left', valign = 'center'}", 4},
        {"{halign = 'center', valign = 'sideways'}", 1},
        {"{halign = 'right', valign = 'center'}", 6},
    };
    for (const alignment_case& c : cases) {
        ent_text text;
        Read(text, c.fields);
        ASSERT_NE(text.graphic_get(), nullptr) << c.fields;
        EXPECT_EQ(text.graphic_get()->GetFlags(), c.code) << c.fields;
    }
}

TEST_F(LayoutText, PropertiesBuildTheGraphic) {
    ent_text text;
    Read(text,
         "{dx = 200, dy = 60, x_rational = 300, y_rational = 100, string_str_id = 'Hello',"
         " font_size = 22, color = 0x804020, name = 'title'}");
    EXPECT_EQ(text.name, "title");
    const KS50::TTextGraphic* graphic = text.graphic_get();
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->GetText(), "Hello");
    EXPECT_EQ(graphic->GetWidth(), 200);
    EXPECT_EQ(graphic->GetHeight(), 60);
    EXPECT_EQ(graphic->GetFontSize(), 22);
    EXPECT_EQ(graphic->GetColor(), KS50::TColor(0x80 / 256.0f, 0x40 / 256.0f, 0x20 / 256.0f, 1));
    EXPECT_EQ(text.half_width, 100);
    EXPECT_EQ(text.half_height, 30);

    // Defaults where the table says nothing.
    ent_text plain;
    Read(plain, "{}");
    ASSERT_NE(plain.graphic_get(), nullptr);
    EXPECT_EQ(plain.graphic_get()->GetFontSize(), 15);
    EXPECT_EQ(plain.color, 0xffffff);
    EXPECT_EQ(plain.halign, "center");
    EXPECT_EQ(plain.valign, "center");
}

TEST(EntText, ZeroWidthSpecFitsTheBoxToTheText) {
    text_spec layout;
    layout.text = "Fits its box";
    layout.width = 0;
    layout.height = 50;
    ent_text text;
    text.graphic_build(layout);
    ASSERT_NE(text.graphic_get(), nullptr);

    // The same text laid out over the whole game screen, measured as the build measures it.
    KS50::TTextGraphic screen(layout.text, 1024, 768, layout.align, "", layout.font_size,
                              KS50::TColor(1, 1, 1, 1));
    const KS50::TRect extent = screen.GetExtents(1.0f);
    ASSERT_GT(extent.Width(), 0);
    EXPECT_EQ(text.graphic_get()->GetWidth(), extent.Width() + 2);
    EXPECT_EQ(text.graphic_get()->GetHeight(), extent.Height() + 2);
    EXPECT_EQ(text.width, extent.Width() + 2);
    EXPECT_EQ(text.height, extent.Height() + 2);
    // The fitted box holds the text on one line, as the screen-wide layout did.
    EXPECT_EQ(text.graphic_get()->GetLineCount(), 1);

    // A layout with a size keeps it.
    layout.width = 300;
    text.graphic_build(layout);
    EXPECT_EQ(text.graphic_get()->GetWidth(), 300);
    EXPECT_EQ(text.graphic_get()->GetHeight(), 50);
}

TEST(EntText, ExtentsCoverTheVisibleLinesAtScaleOne) {
    ent_text text;
    EXPECT_EQ(text.extents_get(), KS50::TRect());  // nothing laid out yet
    text_spec layout;
    layout.text = "one";
    layout.width = 80;
    layout.height = 400;
    layout.align = kAlignLeft;
    text.graphic_build(layout);
    const KS50::TRect one_line = text.extents_get();
    EXPECT_GT(one_line.Width(), 0);
    EXPECT_GT(one_line.Height(), 0);
    // A text that wraps in the narrow box covers more lines; the entity's own scale does not
    // reach the measure.
    text.text_set("one two three four five six seven eight nine ten");
    text.scale_set(3);
    const KS50::TRect wrapped = text.extents_get();
    EXPECT_GT(text.graphic_get()->GetLineCount(), 2);
    EXPECT_GE(wrapped.Height(), one_line.Height() * text.graphic_get()->GetLineCount());
    EXPECT_LE(wrapped.right, 80);
    EXPECT_EQ(wrapped, text.graphic_get()->GetExtents(1.0f));
}

TEST(EntText, DrawsCentredOnThePoint) {
    ent_text text;
    auto graphic = std::make_unique<recording_graphic>("x");
    recording_graphic* seen = graphic.get();
    text.graphic = std::move(graphic);
    text.size_set(100, 40);
    text.scale_xy_set(1.5f, 2);
    text.alpha_set(0.25f);
    text.draw_at(300, 200);
    EXPECT_EQ(seen->at.x, 250);
    EXPECT_EQ(seen->at.y, 180);
    EXPECT_EQ(seen->height, 40u);
    EXPECT_EQ(seen->drawn_scale, 1.5f);
    EXPECT_EQ(seen->drawn_alpha, 0.25f);
    // draw uses the entity's own position.
    text.pos_set(20, 30);
    text.draw();
    EXPECT_EQ(seen->at.x, -30);
    EXPECT_EQ(seen->at.y, 10);
}

TEST(EntText, SettersReachTheGraphic) {
    ent_text text;
    // Before a graphic exists they only change the entity.
    text.text_set("lost");
    text.color_set(0x102030);
    text.rotation_set(1);
    EXPECT_EQ(text.color, 0x102030);

    text_spec layout;
    layout.text = "first";
    layout.width = 120;
    layout.height = 30;
    text.graphic_build(layout);
    KS50::TTextGraphic* graphic = text.graphic_get();
    ASSERT_NE(graphic, nullptr);
    // The layout's colour wins over the one set before.
    EXPECT_EQ(text.color, 0xffffff);

    text.text_set("second");
    EXPECT_EQ(graphic->GetText(), "second");
    text.font_size_set(31);
    EXPECT_EQ(graphic->GetFontSize(), 31);
    text.color_set(0xff0000);
    EXPECT_EQ(graphic->GetColor(), KS50::TColor(255 / 256.0f, 0, 0, 1));
    text.size_set(90, 20);
    EXPECT_EQ(graphic->GetWidth(), 90);
    EXPECT_EQ(graphic->GetHeight(), 20);
    text.rotation_set(static_cast<float>(M_PI / 2));
    EXPECT_NEAR(graphic->GetRotationCos(), 0, 1e-3);
    EXPECT_NEAR(graphic->GetRotationSin(), 1, 1e-3);
    EXPECT_EQ(graphic->GetRotationOriginX(), 45);
    EXPECT_EQ(graphic->GetRotationOriginY(), 10);
    EXPECT_EQ(text.rotation, 0);
}

// A teletype over a recording graphic; each step is one drawn frame.
struct Teletype : ::testing::Test {
    void Start(const char* full) {
        auto graphic = std::make_unique<recording_graphic>(full);
        seen = graphic.get();
        typer.graphic = std::move(graphic);
    }
    // Draws `frames` frames of `frame_time` seconds and returns what the last one showed.
    std::string Frames(int frames, float frame_time = 0.02f) {
        for (int i = 0; i < frames; ++i) {
            typer.draw_after(frame_time, 0, 0);
        }
        return seen->shown.back();
    }

    ent_text_teletype typer;
    recording_graphic* seen = nullptr;
};

TEST_F(Teletype, RevealsATagInOneStep) {
    Start("a<b>bc</b>");
    EXPECT_EQ(typer.kind, kKindEntTextTeletype);
    EXPECT_EQ(typer.kind_name, "ent_text_teletype");
    for (int i = 0; i < 7; ++i) {
        typer.draw_after(0.02f, 0, 0);
    }
    const std::vector<std::string> steps = {"a",          "a<b>",       "a<b>b",     "a<b>bc",
                                            "a<b>bc</b>", "a<b>bc</b>", "a<b>bc</b>"};
    EXPECT_EQ(seen->shown, steps);
    EXPECT_EQ(typer.revealed, 10);
    // The graphic keeps the full text between draws.
    EXPECT_EQ(typer.graphic_get()->GetText(), "a<b>bc</b>");
}

TEST_F(Teletype, UnclosedTagRevealsTheRestAtOnce) {
    Start("ab<cd");
    EXPECT_EQ(Frames(2), "ab");
    EXPECT_EQ(Frames(1), "ab<cd");
    EXPECT_EQ(Frames(3), "ab<cd");
    EXPECT_EQ(typer.revealed, 5);
}

TEST_F(Teletype, PaceFollowsTheFrameTimeButNeverPassesOneLetterAFrame) {
    Start("abcdef");
    // Half a letter per frame.
    EXPECT_EQ(Frames(1, 0.01f), "");
    EXPECT_EQ(Frames(1, 0.01f), "a");
    // A long frame still reveals one letter.
    EXPECT_EQ(Frames(1, 0.3f), "ab");
    typer.seconds_per_letter = 0;
    EXPECT_EQ(Frames(1, 0), "abc");
}

TEST_F(Teletype, DrawingFollowsTheGameFrameTime) {
    Start("abc");
    game_frame_time_set(0.02f, true);
    typer.draw();
    EXPECT_EQ(seen->shown.back(), "");
    game_frame_time_set(0.02f);
    typer.draw();
    typer.draw();
    EXPECT_EQ(seen->shown.back(), "ab");
    game_frame_time_set(0);
}

TEST_F(Teletype, RestartCompleteAndTheCompleteTest) {
    // Without a graphic there is no text: nothing is left to reveal.
    EXPECT_TRUE(typer.is_complete());
    Start("ab<i>c</i>");
    EXPECT_FALSE(typer.is_complete());
    Frames(3);
    typer.highlight_length = 2;
    typer.complete();
    EXPECT_TRUE(typer.is_complete());
    EXPECT_EQ(typer.revealed, 10);
    typer.restart();
    EXPECT_EQ(typer.revealed, 0);
    EXPECT_EQ(typer.progress, 0);
    EXPECT_EQ(typer.highlight_length, 0);
    EXPECT_FALSE(typer.is_complete());
    // Half a letter of progress is dropped too: the next frame reveals nothing yet.
    Frames(1, 0.01f);
    typer.restart();
    EXPECT_EQ(Frames(1, 0.01f), "");
}

TEST_F(Teletype, HighlightShowsTheNewestLetters) {
    const std::string open = "<b><font size=\"20\" color=\"ffdc98\">";
    const std::string close = "</font></b>";
    const TString full = "abcdefghijkl";
    typer.highlight_on = true;
    typer.highlight_length = 3;
    typer.revealed = 10;
    EXPECT_EQ(std::string(typer.shown_text(full).CStr()), "abcdefg" + open + "hij" + close);
    // Fewer letters than the highlight: all of them are highlighted.
    typer.revealed = 2;
    EXPECT_EQ(std::string(typer.shown_text(full).CStr()), open + "ab" + close);
    typer.highlight_length = -4;
    EXPECT_EQ(std::string(typer.shown_text(full).CStr()), "ab" + open + close);
    // Nothing revealed shows nothing, highlight or not.
    typer.revealed = 0;
    EXPECT_EQ(typer.shown_text(full), "");
}

TEST(EntityKinds, TextKindsAreMadeByName) {
    entity_kind_map kinds;
    register_entity_kinds(kinds, kEntityKinds);
    std::unique_ptr<ent_2d> text = create_entity_by_kind(kinds, "text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind, kKindEntText);
    EXPECT_EQ(text->kind_name, "ent_text");
    EXPECT_NE(dynamic_cast<ent_text*>(text.get()), nullptr);
    std::unique_ptr<ent_2d> typer = create_entity_by_kind(kinds, "text_teletype");
    ASSERT_NE(typer, nullptr);
    EXPECT_NE(dynamic_cast<ent_text_teletype*>(typer.get()), nullptr);
    std::unique_ptr<ent_2d> picture = create_entity_by_kind(kinds, "texture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->kind, kKindEntTexture);
    EXPECT_NE(dynamic_cast<ent_texture*>(picture.get()), nullptr);
    EXPECT_EQ(create_entity_by_kind(kinds, "no_such_kind"), nullptr);

    // A later table replaces a kind of the same name.
    const entity_kind_entry replacing[] = {
        {"text", [] { return std::unique_ptr<ent_2d>(std::make_unique<ent_text_teletype>()); }},
        {nullptr, nullptr}};
    register_kind_table(kinds, replacing);
    EXPECT_EQ(create_entity_by_kind(kinds, "text")->kind, kKindEntTextTeletype);
}

}  // namespace
