/*
 * Copies vectors, matrices, colours, materials and primitive types between the messages and the
 * engine, field by field. The larger conversions are built from the smaller ones: matrices go
 * through the four-component vectors, and materials through the colours. One table serves both
 * directions of the primitive types, which keeps them in step.
 */
#include "core/model3d/message_conversions.h"

#include "core/render/renderer.h"

namespace KS50 {

namespace {

// Message primitive value - 1 indexes the engine number.
constexpr int kEnginePrimitives[] = {kPrimTriangleList, kPrimTriangleFan, kPrimTriangleStrip,
                                     kPrimLineList,     kPrimLineStrip,   kPrimPointList};

}  // namespace

void Vec2FromMessage(const KsProtoBuf::Vec2& from, TVec2& to) {
    to = TVec2(from.x(), from.y());
}

void Vec3FromMessage(const KsProtoBuf::Vec3& from, TVec3& to) {
    to = TVec3(from.x(), from.y(), from.z());
}

void Vec4FromMessage(const KsProtoBuf::Vec4& from, TVec4& to) {
    to = TVec4(from.x(), from.y(), from.z(), from.w());
}

void Mat4FromMessage(const KsProtoBuf::Mat4& from, TMat4& to) {
    const KsProtoBuf::Vec4* rows[4] = {&from.row1(), &from.row2(), &from.row3(), &from.row4()};
    for (int i = 0; i < 4; ++i) {
        TVec4 row;
        Vec4FromMessage(*rows[i], row);
        to.SetRow(i, row);
    }
}

// The packed value is taken over unchanged, whereas ColorFromMessage below unpacks it into the
// engine's TColor.
void Color32FromMessage(const KsProtoBuf::Color& from, TColor32& to) {
    to.SetValue(from.argb());
}

void ColorFromMessage(const KsProtoBuf::Color& from, TColor& to) {
    to.FromColor32(TColor32(from.argb()));
}

void MaterialFromMessage(const KsProtoBuf::Material& from, TMaterial& to) {
    ColorFromMessage(from.ambient(), to.ambient);
    ColorFromMessage(from.emissive(), to.emissive);
    ColorFromMessage(from.diffuse(), to.diffuse);
    ColorFromMessage(from.specular(), to.specular);
    to.power = from.power();
}

int PrimitiveTypeFromMessage(int value) {
    // The range is tested before the look-up because the table has only six entries: 0 would index
    // -1 and 7 would index 6. Value 3 reads entry 2, the triangle strip.
    if (value < KsProtoBuf::TRIANGLE_LIST || value > KsProtoBuf::POINT_LIST) {
        return kPrimTriangleFan;
    }
    return kEnginePrimitives[value - 1];
}

void Vec2ToMessage(const TVec2& from, KsProtoBuf::Vec2* to) {
    to->set_x(from.x);
    to->set_y(from.y);
}

void Vec3ToMessage(const TVec3& from, KsProtoBuf::Vec3* to) {
    to->set_x(from.x);
    to->set_y(from.y);
    to->set_z(from.z);
}

void Vec4ToMessage(const TVec4& from, KsProtoBuf::Vec4* to) {
    to->set_x(from.x);
    to->set_y(from.y);
    to->set_z(from.z);
    to->set_w(from.w);
}

void Mat4ToMessage(const TMat4& from, KsProtoBuf::Mat4* to) {
    // Engine rows count from 0 and message rows from 1; the pairing must match the order in
    // Mat4FromMessage.
    Vec4ToMessage(from.Row(0), to->mutable_row1());
    Vec4ToMessage(from.Row(1), to->mutable_row2());
    Vec4ToMessage(from.Row(2), to->mutable_row3());
    Vec4ToMessage(from.Row(3), to->mutable_row4());
}

void Color32ToMessage(const TColor32& from, KsProtoBuf::Color* to) {
    to->set_argb(from.GetValue());
}

// Packing loses precision: a channel of 0.5 gives 127.5 and is stored as 127.
void ColorToMessage(const TColor& from, KsProtoBuf::Color* to) {
    TColor32 packed;
    packed.FromColor(from);
    Color32ToMessage(packed, to);
}

// The four colours go through the packed form and may come back slightly changed, while the power
// is copied as a float.
void MaterialToMessage(const TMaterial& from, KsProtoBuf::Material* to) {
    ColorToMessage(from.ambient, to->mutable_ambient());
    ColorToMessage(from.emissive, to->mutable_emissive());
    ColorToMessage(from.diffuse, to->mutable_diffuse());
    ColorToMessage(from.specular, to->mutable_specular());
    to->set_power(from.power);
}

// Searches the table for the engine number, so the position found plus 1 is the message value: a
// triangle strip is at index 2 and gives 3. A number that is not found falls back to the fan, as
// reading does.
KsProtoBuf::PrimitiveType PrimitiveTypeToMessage(int primitive) {
    for (int value = KsProtoBuf::TRIANGLE_LIST; value <= KsProtoBuf::POINT_LIST; ++value) {
        if (kEnginePrimitives[value - 1] == primitive) {
            return KsProtoBuf::PrimitiveType(value);
        }
    }
    return KsProtoBuf::TRIANGLE_FAN;
}

}  // namespace KS50
