// The value mappings of the effect enumerations and the conversions between message values
// and the engine's vectors, matrices, colours, materials and primitive types.
#include "core/model3d/message_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/model3d/effect_messages.h"
#include "core/render/renderer.h"

namespace KS50 {
namespace {

struct MappingCase {
    const char* name;
    int (*toMessage)(int);
    int (*fromMessage)(int);
    int first, last;  // the engine numbers that have a message value, from 2 upwards
};

// The mapping is a template argument, so each instance is a plain function whose address fits
// `toMessage`. The FromMessage functions already return int and need no wrapper.
template <typename Enum, Enum (*F)(int)>
int AsInt(int engine) {
    return int(F(engine));
}

TEST(EffectMappingTest, EngineNumbersShiftByOneAndTheRestIsUnset) {
    const MappingCase cases[] = {
        {"blend", AsInt<KsProtoBuf::BlendMode, BlendModeToMessage>, BlendModeFromMessage, 0, 4},
        {"cull", AsInt<KsProtoBuf::CullMode, CullModeToMessage>, CullModeFromMessage, 1, 3},
        {"filter", AsInt<KsProtoBuf::TextureFilter, TextureFilterToMessage>,
         TextureFilterFromMessage, 0, 1},
        {"wrap", AsInt<KsProtoBuf::WrapMode, WrapModeToMessage>, WrapModeFromMessage, 0, 2},
        {"shade", AsInt<KsProtoBuf::ShadeMode, ShadeModeToMessage>, ShadeModeFromMessage, 1, 2},
    };
    // A mapping that shifted the number before checking its range would overflow at one of these
    // two ends.
    const int extremes[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int engine = -2; engine <= 8; ++engine) {
            const bool carried = engine >= c.first && engine <= c.last;
            // Cull starts at 1, so engine 3 gives 3 - 1 + 2 = 4, while blend starts at 0 and gives
            // 5 for the same number. Outside the range the answer is 1, the unset value.
            EXPECT_EQ(c.toMessage(engine), carried ? engine - c.first + 2 : 1) << engine;
        }
        for (int value = -2; value <= 8; ++value) {
            const int engine = value - 2 + c.first;
            // Testing `value >= 2` is the same as testing `engine >= c.first`. For wrap, value 4
            // gives engine 2, its last, and value 5 gives 3, which must come back as -1.
            const bool known = value >= 2 && engine <= c.last;
            EXPECT_EQ(c.fromMessage(value), known ? engine : -1) << value;
        }
        for (int extreme : extremes) {
            EXPECT_EQ(c.toMessage(extreme), 1);
            EXPECT_EQ(c.fromMessage(extreme), -1);
        }
    }
    // The values the engine has no message value for.
    EXPECT_EQ(BlendModeToMessage(5), KsProtoBuf::BLEND_UNSET);
    EXPECT_EQ(BlendModeToMessage(6), KsProtoBuf::BLEND_UNSET);
    EXPECT_EQ(CullModeToMessage(0), KsProtoBuf::CULL_UNSET);
    EXPECT_EQ(ShadeModeToMessage(kShadeToon), KsProtoBuf::SHADE_UNSET);
}

TEST(MessageConversionTest, DefaultMat4IsTheZeroMatrix) {
    TMat4 m;  // the identity
    // No row is present in the message, so every component reads as zero. Starting from the
    // identity shows that the conversion overwrites the diagonal too instead of skipping absent
    // rows.
    Mat4FromMessage(KsProtoBuf::Mat4(), m);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(m.m[r][c], 0.0f) << r << "," << c;
        }
    }
}

TEST(MessageConversionTest, MatrixRoundTripIsBitExactWithoutTransposing) {
    // Only a comparison of bits can check these: -0.0f equals 0.0f, and a NaN is unequal even to
    // itself. They fill the first row and m[1][0].
    const float odd[] = {-0.0f, std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::max(), std::nanf(""), 1.0f / 3.0f};
    TMat4 m;
    for (int i = 0; i < 16; ++i) {
        m.m[i / 4][i % 4] = i < 5 ? odd[i] : float(i) * 1.25f;
    }
    m.m[3][0] = 7.0f;  // translation lives in the fourth row
    KsProtoBuf::Mat4 message;
    Mat4ToMessage(m, &message);
    EXPECT_EQ(message.row4().x(), 7.0f);
    // m[0][1] is the smallest denormal and m[1][0] is a third, so swapped rows and columns would
    // show here.
    EXPECT_EQ(message.row1().y(), m.m[0][1]);
    // Each float costs a key byte and four value bytes, so a row holds 20, plus its own key and
    // length: 88 in all.
    EXPECT_EQ(message.ByteSizeLong(), 4u * (2 + 20));  // four rows of four fixed32 values
    TMat4 back;
    Mat4FromMessage(message, back);
    EXPECT_EQ(std::memcmp(back.m, m.m, sizeof m.m), 0);
}

TEST(MessageConversionTest, VectorsAndQuaternionsCopyTheirComponents) {
    KsProtoBuf::Vec4 quat;
    Vec4ToMessage(TVec4(0, 0, 0, 1), &quat);
    EXPECT_EQ(quat.w(), 1.0f);
    TVec4 v4;
    Vec4FromMessage(quat, v4);
    EXPECT_EQ(v4, TVec4(0, 0, 0, 1));
    KsProtoBuf::Vec3 m3;
    Vec3ToMessage(TVec3(1, -2, 3.5f), &m3);
    TVec3 v3;
    Vec3FromMessage(m3, v3);
    EXPECT_EQ(v3, TVec3(1, -2, 3.5f));
    KsProtoBuf::Vec2 m2;
    Vec2ToMessage(TVec2(-4, 0.25f), &m2);
    TVec2 v2;
    Vec2FromMessage(m2, v2);
    EXPECT_EQ(v2.x, -4.0f);
    EXPECT_EQ(v2.y, 0.25f);
}

TEST(MessageConversionTest, ColoursPackByTruncation) {
    KsProtoBuf::Color message;
    // 0.5 * 255 is 127.5, which truncates to 7F where rounding would give 80. Alpha is the top
    // byte, then red, green and blue.
    ColorToMessage(TColor(1.0f, 0.5f, 0.0f, 1.0f), &message);
    EXPECT_EQ(message.argb(), 0xFFFF7F00u);
    TColor back;
    ColorFromMessage(message, back);
    EXPECT_EQ(back.g, 127.0f / 255.0f);
    EXPECT_EQ(back.a, 1.0f);
    TColor32 packed;
    Color32FromMessage(message, packed);
    EXPECT_EQ(packed.GetValue(), 0xFFFF7F00u);
    ColorFromMessage(KsProtoBuf::Color(), back);  // absent: transparent black
    EXPECT_EQ(back, TColor(0, 0, 0, 0));
}

TEST(MessageConversionTest, MaterialFieldsMapByName) {
    TMaterial material;
    material.diffuse = TColor(1, 0, 0, 1);
    material.ambient = TColor(0, 1, 0, 1);
    material.specular = TColor(0, 0, 1, 1);
    material.emissive = TColor(1, 1, 1, 0);
    material.power = 12.5f;
    KsProtoBuf::Material message;
    MaterialToMessage(material, &message);
    EXPECT_EQ(message.ambient().argb(), 0xFF00FF00u);
    EXPECT_EQ(message.emissive().argb(), 0x00FFFFFFu);
    EXPECT_EQ(message.diffuse().argb(), 0xFFFF0000u);
    EXPECT_EQ(message.specular().argb(), 0xFF0000FFu);
    TMaterial back;
    MaterialFromMessage(message, back);
    // Exact equality holds because the colour components are all 0 or 1, which survive packing
    // into bytes; 0.5 would not.
    EXPECT_EQ(back, material);
    MaterialFromMessage(KsProtoBuf::Material(), back);
    EXPECT_EQ(back, TMaterial());
}

TEST(MessageConversionTest, PrimitiveTypesWithFallbacks) {
    // Stored files hold the message numbers, so they are spelled out here: renumbering the
    // enumeration would fail the test.
    struct Case {
        int message, engine;
    } pairs[] = {{1, kPrimTriangleList}, {2, kPrimTriangleFan}, {3, kPrimTriangleStrip},
                 {4, kPrimLineList},     {5, kPrimLineStrip},   {6, kPrimPointList}};
    for (const Case& c : pairs) {
        EXPECT_EQ(PrimitiveTypeFromMessage(c.message), c.engine) << c.message;
        EXPECT_EQ(int(PrimitiveTypeToMessage(c.engine)), c.message) << c.engine;
    }
    // 0 and 7 sit just outside the message values 1 to 6. Both directions fall back to the fan,
    // unlike the effect mappings, which answer unset or -1.
    for (int outside : {0, 7, -1, 100}) {
        EXPECT_EQ(PrimitiveTypeFromMessage(outside), kPrimTriangleFan) << outside;
        EXPECT_EQ(PrimitiveTypeToMessage(outside), KsProtoBuf::TRIANGLE_FAN) << outside;
    }
}

}  // namespace
}  // namespace KS50
