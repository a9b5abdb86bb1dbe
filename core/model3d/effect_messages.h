// The value mappings between the renderer's state numbers and the enumerations of the effect
// messages. Every message enumeration is the engine number shifted by one, with value 1 meaning
// "no value": it reads as -1, and any engine number the message cannot carry is written as 1.
#pragma once

#include "core/model3d/proto/effect.pb.h"

namespace KS50 {

// Blend modes 0 to 4; the separate-alpha modes 5 and 6 have no message value.
KsProtoBuf::BlendMode BlendModeToMessage(int mode);
int BlendModeFromMessage(int value);
// Cull modes 1 to 3 (0 means no culling too, but is written as "no value").
KsProtoBuf::CullMode CullModeToMessage(int mode);
int CullModeFromMessage(int value);
// Texture filters 0 (point) and 1 (linear).
KsProtoBuf::TextureFilter TextureFilterToMessage(int filter);
int TextureFilterFromMessage(int value);
// Wrap modes 0 (clamp), 1 (wrap), 2 (mirror).
KsProtoBuf::WrapMode WrapModeToMessage(int mode);
int WrapModeFromMessage(int value);
// Shade modes 1 (flat) and 2 (Gouraud); the cel-shading mode 3 has no message value.
KsProtoBuf::ShadeMode ShadeModeToMessage(int mode);
int ShadeModeFromMessage(int value);

}  // namespace KS50
