// Conversions between the model messages' vectors, matrices, colours, materials and primitive
// types and the engine's own. Nothing is computed but the colour packing and two table
// look-ups: floats are copied as they are, matrices row by row without transposition.
#pragma once

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/model3d/proto/mat.pb.h"
#include "core/model3d/proto/material.pb.h"
#include "core/model3d/proto/mesh.pb.h"
#include "core/model3d/proto/vec.pb.h"
#include "core/render/color.h"
#include "core/render/render_states.h"

namespace KS50 {

// Message to engine. An absent field reads as its default: an absent matrix row is a row of
// zeros, so a default Mat4 is the zero matrix, not the identity.
void Vec2FromMessage(const KsProtoBuf::Vec2& from, TVec2& to);
void Vec3FromMessage(const KsProtoBuf::Vec3& from, TVec3& to);
void Vec4FromMessage(const KsProtoBuf::Vec4& from, TVec4& to);
void Mat4FromMessage(const KsProtoBuf::Mat4& from, TMat4& to);
void Color32FromMessage(const KsProtoBuf::Color& from, TColor32& to);
void ColorFromMessage(const KsProtoBuf::Color& from, TColor& to);
void MaterialFromMessage(const KsProtoBuf::Material& from, TMaterial& to);
// Any value outside 1 and 3 to 6 reads as a triangle fan.
int PrimitiveTypeFromMessage(int value);

// Engine to message: every field is set and marked present.
void Vec2ToMessage(const TVec2& from, KsProtoBuf::Vec2* to);
void Vec3ToMessage(const TVec3& from, KsProtoBuf::Vec3* to);
void Vec4ToMessage(const TVec4& from, KsProtoBuf::Vec4* to);
void Mat4ToMessage(const TMat4& from, KsProtoBuf::Mat4* to);
void Color32ToMessage(const TColor32& from, KsProtoBuf::Color* to);
// Each channel times 255, truncated.
void ColorToMessage(const TColor& from, KsProtoBuf::Color* to);
void MaterialToMessage(const TMaterial& from, KsProtoBuf::Material* to);
// Any engine number outside 1 to 5 is written as a triangle fan.
KsProtoBuf::PrimitiveType PrimitiveTypeToMessage(int primitive);

}  // namespace KS50
