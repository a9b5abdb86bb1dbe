// Effects rebuilt from their messages: which class a message makes, every class saved and
// rebuilt, and where texture names are looked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/model3d/effect.h"
#include "core/model3d/effect_2d.h"
#include "core/model3d/effect_3d.h"
#include "core/model3d/inking_effect.h"
#include "core/model3d/proto/effect.pb.h"
#include "core/model3d/toon_shading_effect.h"
#include "core/render/texture.h"
#include "core/text/string.h"
#include "tests/core/render/atlas_fixture.h"

namespace KS50 {
namespace {

// Fills effect messages by hand or by saving an effect, passes them to TEffect::CreateFromMessage
// and checks what is built. The class follows from the parts present in the message, the values
// from the fields inside them, and the rest of a chain from its nested next message. The container
// argument matters for textures, whose names may be looked for beside that file. Rebuilt does the
// whole round trip from effect to bytes and back, so a value that is not stored shows up as a
// difference. The last test covers the path helper alone.
constexpr const char* kBasicEffectLine =
    "An un-subclassed TBasicEffect was found in the p3d file.  TBasicEffects cannot be "
    "instantiated.";

// Saves the effect and builds a new one from the message.
std::shared_ptr<TEffect> Rebuilt(const TEffect& effect, const char* container = "house.p3d") {
    KsProtoBuf::Effect message;
    effect.SaveToMessage(&message);
    // Through the bytes, as a model file carries it.
    KsProtoBuf::Effect parsed;
    // A failed parse is recorded without leaving the function, as the fatal form of the check
    // cannot be used where a value is returned.
    EXPECT_TRUE(parsed.ParseFromString(message.SerializeAsString()));
    return TEffect::CreateFromMessage(container, parsed);
}

// Truncation loses less than one step of 1/255: 0.5 is stored as 127 and comes back as about
// 0.498. The tolerance is that one step, for each of the four channels.
void ExpectColorNear(const TColor& got, const TColor& want) {
    // Colours travel as bytes, truncated.
    EXPECT_NEAR(got.r, want.r, 1.0f / 255.0f);
    EXPECT_NEAR(got.g, want.g, 1.0f / 255.0f);
    EXPECT_NEAR(got.b, want.b, 1.0f / 255.0f);
    EXPECT_NEAR(got.a, want.a, 1.0f / 255.0f);
}

// Takes its setup from the atlas fixture and gives these tests a suite name of their own.
class EffectMessageTest : public testing_atlas::TAtlasTest {};

TEST_F(EffectMessageTest, PresentPartsDecideTheClass) {
    // Each part is one bit, so a case can combine them freely. The table shows the order of
    // precedence: inking, toon, 3D, 2D. A basic part without any of these gives no effect even
    // beside an abstract one, and the abstract part makes a plain TEffect only when it is alone.
    enum Part { kAbstract = 1, kBasic = 2, k2d = 4, k3d = 8, kToon = 16, kInking = 32 };
    struct Case {
        int parts;
        const char* className;  // null: no effect
    } cases[] = {
        {kInking | k3d, "TInkingEffect"},
        {kInking | kToon, "TInkingEffect"},
        {kToon | k3d, "TToonShadingEffect"},
        {k2d | k3d, "T3dEffect"},
        {k2d | kBasic | kAbstract, "T2dEffect"},
        {kBasic | kAbstract, nullptr},
        {kAbstract, "TEffect"},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        KsProtoBuf::Effect message;
        // In a protobuf message, asking for the mutable part is enough to mark it as present. No
        // values need to be set, and the class is chosen by presence.
        if (c.parts & kAbstract)
            message.mutable_abstract_effect();
        if (c.parts & kBasic)
            message.mutable_basic_effect();
        if (c.parts & k2d)
            message.mutable_effect2d();
        if (c.parts & k3d)
            message.mutable_effect3d();
        if (c.parts & kToon)
            message.mutable_toon_shading_effect();
        if (c.parts & kInking)
            message.mutable_inking_effect();
        const std::shared_ptr<TEffect> effect = TEffect::CreateFromMessage("m.p3d", message);
        if (c.className) {
            ASSERT_TRUE(effect) << c.parts;
            EXPECT_STREQ(effect->GetClassName(), c.className);
        } else {
            EXPECT_FALSE(effect) << c.parts;
        }
    }
    // Only the lone basic part is reported.
    const std::string log = LogText();
    const size_t at = log.find(kBasicEffectLine);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(kBasicEffectLine, at + 1), std::string::npos);
}

// An absent field must not be read as 0, because 0 is a real value for blend, filter and wrap. The
// mode getters answer -1 instead.
TEST_F(EffectMessageTest, MessageWithoutPartsGivesUnsetValues) {
    KsProtoBuf::Effect message;
    message.mutable_effect2d();
    auto effect = std::dynamic_pointer_cast<T2dEffect>(TEffect::CreateFromMessage("", message));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetBlendMode(), -1);
    EXPECT_EQ(effect->GetCullMode(), -1);
    EXPECT_EQ(effect->GetTextureFilter(), -1);
    EXPECT_EQ(effect->GetWrapU(), -1);
    EXPECT_EQ(effect->GetWrapV(), -1);
    EXPECT_FALSE(effect->GetDepthTest());
    EXPECT_EQ(effect->GetAlphaTestRef(), 1);
}

TEST_F(EffectMessageTest, TwoDEffectStatesSurvive) {
    struct Case {
        int blend, cull, filter, wrapU, wrapV;
        bool depthTest, depthWrite, blendColor;
        // What comes back, where it may differ from what was set. Blend modes 0 to 4 and cull
        // modes 1 to 3 survive; blend 5 and 6 and cull 0 come back as -1.
        int wantBlend, wantCull;
    } cases[] = {
        {0, 1, 0, 0, 1, true, false, true, 0, 1},    {1, 2, 1, 2, 0, false, true, false, 1, 2},
        {2, 3, 0, 1, 2, true, true, true, 2, 3},     {3, 1, 1, 0, 0, false, false, false, 3, 1},
        {4, 2, 1, 1, 1, true, false, true, 4, 2},    {5, 3, 1, 1, 1, false, false, true, -1, 3},
        {6, 0, 1, 1, 1, false, false, true, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blend);
        auto effect = T2dEffect::Create();
        effect->SetBlendMode(c.blend);
        effect->SetCullMode(c.cull);
        effect->SetTextureFilter(c.filter);
        effect->SetWrapU(c.wrapU);
        effect->SetWrapV(c.wrapV);
        effect->SetDepthTest(c.depthTest);
        effect->SetDepthWrite(c.depthWrite);
        effect->SetBlendColorFlag(c.blendColor);
        // Set to the opposite of what a rebuilt effect has, so the check for true below proves
        // that the flag did not travel.
        effect->SetBlendAlphaFlag(false);  // not stored
        auto back = std::dynamic_pointer_cast<T2dEffect>(Rebuilt(*effect));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetBlendMode(), c.wantBlend);
        EXPECT_EQ(back->GetCullMode(), c.wantCull);
        EXPECT_EQ(back->GetTextureFilter(), c.filter);
        EXPECT_EQ(back->GetWrapU(), c.wrapU);
        EXPECT_EQ(back->GetWrapV(), c.wrapV);
        EXPECT_EQ(back->GetDepthTest(), c.depthTest);
        EXPECT_EQ(back->GetDepthWrite(), c.depthWrite);
        EXPECT_EQ(back->GetBlendColorFlag(), c.blendColor);
        EXPECT_TRUE(back->GetBlendAlphaFlag());
        // Loading does not go through SetBlendMode: the alpha test stays on even for mode 1.
        EXPECT_EQ(back->GetAlphaTestRef(), 1);
        // No texture was set, and saving and loading must not bring one in.
        EXPECT_FALSE(back->GetTexture());
    }
}

TEST_F(EffectMessageTest, ThreeDEffectSurvivesWithoutItsLights) {
    auto effect = T3dEffect::Create();
    TMaterial material;
    material.diffuse = TColor(1, 0.6f, 0, 1);
    // The alpha of 0.2 differs from the usual 1, so a loss of the alpha channel would be seen.
    material.emissive = TColor(0, 0, 1, 0.2f);
    material.power = 8;
    effect->SetMaterial(material);
    effect->SetAmbientColor(TColor(0.2f, 0.4f, 0.6f, 1), true);
    TLight light;
    effect->SetLight(0, light);
    // One effect is reused and only its shade mode changes. Modes 1 and 2 survive, while 3 comes
    // back as -1.
    for (int shade : {1, 2, 3}) {
        effect->SetShadeMode(shade);
        auto back = std::dynamic_pointer_cast<T3dEffect>(Rebuilt(*effect));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetShadeMode(), shade == 3 ? -1 : shade);
        ExpectColorNear(back->GetMaterial().diffuse, material.diffuse);
        ExpectColorNear(back->GetMaterial().emissive, material.emissive);
        EXPECT_EQ(back->GetMaterial().power, 8.0f);
        ExpectColorNear(back->GetAmbientColor(), TColor(0.2f, 0.4f, 0.6f, 1));
        EXPECT_TRUE(back->GetUseOwnAmbient());
        // Light 0 was set before saving, yet the rebuilt effect has it switched off.
        EXPECT_FALSE(back->GetLight(0).enabled);
        // Neither wrap nor cull was set here. The effect built by Create already has values for
        // them, and these come back instead of -1.
        EXPECT_EQ(back->GetWrapU(), 1);
        EXPECT_EQ(back->GetCullMode(), 3);
    }
}

TEST_F(EffectMessageTest, InkingEffectKeepsItsInk) {
    auto effect = TInkingEffect::Create();
    effect->SetInkColor(TColor(1, 0, 0, 1));
    effect->SetInkWidth(5.5f);
    // Exact comparison works here: 5.5 has an exact float form, and channels of 0 and 1 lose
    // nothing when stored as bytes.
    auto back = std::dynamic_pointer_cast<TInkingEffect>(Rebuilt(*effect));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetInkWidth(), 5.5f);
    EXPECT_EQ(back->GetInkColor(), TColor(1, 0, 0, 1));
    // A part without values loads width 0 and transparent black.
    KsProtoBuf::Effect message;
    message.mutable_inking_effect();
    back = std::dynamic_pointer_cast<TInkingEffect>(TEffect::CreateFromMessage("", message));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetInkWidth(), 0.0f);
    EXPECT_EQ(back->GetInkColor(), TColor(0, 0, 0, 0));
    EXPECT_EQ(back->GetShadeMode(), -1);
    // The inking part can hold a nested 3D part. Its absence here is what the unset shade mode
    // above comes from.
    EXPECT_FALSE(message.inking_effect().has_effect3d());
}

// Three different classes are linked, so a link that is lost or out of order shows in the class
// names.
TEST_F(EffectMessageTest, ChainsTravelAsNestedNextParts) {
    auto first = TToonShadingEffect::Create();
    auto second = TInkingEffect::Create();
    auto third = T2dEffect::Create();
    second->SetNext(third);
    first->SetNext(second);
    KsProtoBuf::Effect message;
    first->SaveToMessage(&message);
    // The message nests as deep as the chain: the toon effect holds the inking one, which holds
    // the 2D one, which holds nothing more.
    ASSERT_TRUE(message.has_next());
    ASSERT_TRUE(message.next().has_next());
    EXPECT_FALSE(message.next().next().has_next());
    auto back = TEffect::CreateFromMessage("", message);
    ASSERT_TRUE(back && back->GetNext() && back->GetNext()->GetNext());
    EXPECT_STREQ(back->GetClassName(), "TToonShadingEffect");
    EXPECT_STREQ(back->GetNext()->GetClassName(), "TInkingEffect");
    EXPECT_STREQ(back->GetNext()->GetNext()->GetClassName(), "T2dEffect");
    EXPECT_FALSE(back->GetNext()->GetNext()->GetNext());
    // A next part that makes no effect ends the chain there.
    message.mutable_next()->Clear();
    message.mutable_next()->mutable_basic_effect();
    back = TEffect::CreateFromMessage("", message);
    // The first effect is still built; only what follows it is missing.
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->GetNext());
}

// The folder of the container is tried first, then the bare name. For "user:bare.png" the first
// try is "user:models/user:bare.png", which does not exist, so the second one finds it. The
// backslash container shows that the found name uses a forward slash.
TEST_F(EffectMessageTest, TexturesAreLookedForBesideTheModelFileThenAsNamed) {
    // The folder has to exist before an image is written into it.
    std::filesystem::create_directories(UserPath("models"));
    WriteImage("models/wood.png", testing_images::Plain(2, 2, 0xFF806040u));
    WriteImage("bare.png", testing_images::Plain(2, 2, 0xFF204080u));
    struct Case {
        const char* container;
        const char* name;
        const char* found;  // null: no texture
    } cases[] = {
        {"user:models/house.p3d", "wood.png", "user:models/wood.png"},
        {"user:models\\house.p3d", "wood.png", "user:models/wood.png"},
        {"user:models/house.p3d", "user:bare.png", "user:bare.png"},
        {"house.p3d", "wood.png", nullptr},  // "/wood.png", then "wood.png"
        {"user:models/house.p3d", "missing.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " " + c.name);
        KsProtoBuf::Effect message;
        // The texture name belongs to the basic part, which makes no effect by itself. The 3D part
        // is there so that an effect is built to hold the texture.
        message.mutable_effect3d();
        message.mutable_basic_effect()->set_texture(c.name);
        auto effect = TEffect::CreateFromMessage(c.container, message);
        ASSERT_TRUE(effect);
        if (c.found) {
            ASSERT_TRUE(effect->GetTexture());
            EXPECT_STREQ(effect->GetTexture()->GetName().CStr(), c.found);
            // Saved under the name it was found by.
            KsProtoBuf::Effect saved;
            effect->SaveToMessage(&saved);
            // "wood.png" is therefore saved as "user:models/wood.png", a name that no longer
            // depends on the folder of the model file.
            EXPECT_EQ(saved.basic_effect().texture(), c.found);
        } else {
            // A texture that is not found leaves the effect in place without one.
            EXPECT_FALSE(effect->GetTexture());
        }
    }
}

// The toon part has its own two texture names. "wood.png" does exist in the container's folder, so
// its absence from the effect proves that this folder is not tried.
TEST_F(EffectMessageTest, ToonTextureNamesAreTakenAsWritten) {
    std::filesystem::create_directories(UserPath("models"));
    WriteImage("models/wood.png", testing_images::Plain(2, 2, 0xFF806040u));
    WriteImage("ramp.png", testing_images::Plain(4, 1, 0xFF808080u));
    KsProtoBuf::Effect message;
    message.mutable_effect3d();  // ignored beside the toon part
    auto* part = message.mutable_toon_shading_effect();
    part->set_texture("wood.png");  // not looked for beside the model file
    part->set_second_texture("user:ramp.png");
    part->set_use_ambient(true);
    // The bytes are alpha, red, green and blue from the top, so this is opaque green, expected
    // below as (0, 1, 0, 1).
    part->mutable_ambient()->set_argb(0xFF00FF00u);
    auto toon = std::dynamic_pointer_cast<TToonShadingEffect>(
        TEffect::CreateFromMessage("user:models/house.p3d", message));
    ASSERT_TRUE(toon);
    EXPECT_FALSE(toon->GetTexture());
    ASSERT_TRUE(toon->GetSecondTexture());
    EXPECT_STREQ(toon->GetSecondTexture()->GetName().CStr(), "user:ramp.png");
    EXPECT_TRUE(toon->GetUseOwnAmbient());
    EXPECT_EQ(toon->GetAmbientColor(), TColor(0, 1, 0, 1));

    // Saved and rebuilt: names as they are, the rest the same.
    toon->SetTexture(TTexture::Get("user:models/wood.png"));
    KsProtoBuf::Effect saved;
    toon->SaveToMessage(&saved);
    EXPECT_EQ(saved.toon_shading_effect().texture(), "user:models/wood.png");
    EXPECT_EQ(saved.toon_shading_effect().second_texture(), "user:ramp.png");
    // The 3D part of the first message had no influence, and the toon effect does not write one
    // either.
    EXPECT_FALSE(saved.has_effect3d());
    // A container in another folder changes nothing, because the saved names are complete.
    auto back = std::dynamic_pointer_cast<TToonShadingEffect>(Rebuilt(*toon, "elsewhere.p3d"));
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->GetTexture());
    EXPECT_STREQ(back->GetTexture()->GetName().CStr(), "user:models/wood.png");
    EXPECT_TRUE(back->GetUseOwnAmbient());
    EXPECT_EQ(back->GetCullMode(), -1);  // the first message had no abstract part
}

// The result is what stands before the last separator, with backslashes turned into slashes.
// "a\b/c.p3d" gives "a/b", and "user:models/" loses just its final slash. No separator, or only a
// leading one, gives an empty folder.
TEST(FolderOfPathTest, BackslashesReadAsSlashes) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"models/house.p3d", "models"},
        {"a/b/c.p3d", "a/b"},
        {"a\\b/c.p3d", "a/b"},
        {"models\\house.p3d", "models"},
        {"house.p3d", ""},
        {"/house.p3d", ""},
        {"user:models/", "user:models"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The returned string is a temporary that lives until the end of this statement, long
        // enough for the comparison.
        EXPECT_STREQ(FolderOfPath(c.path).CStr(), c.folder) << c.path;
    }
}

}  // namespace
}  // namespace KS50
