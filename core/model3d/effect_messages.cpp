/*
 * Translates renderer state numbers to message enumeration values and back through one pair of
 * shift helpers; the public functions differ only in the engine range they pass. Both directions
 * of a pair must pass the same range, or a saved mode would load as a different one.
 */
#include "core/model3d/effect_messages.h"

namespace KS50 {

namespace {

constexpr int kNoEngineValue = -1;
constexpr int kUnsetMessageValue = 1;

// Engine numbers first..last travel as message values first + 2 onwards.
int ShiftToMessage(int engine, int first, int last) {
    // Cull mode 3 in the range 1 to 3 gives 3 - 1 + 2 = 4; blend mode 5 is outside 0 to 4 and
    // gives 1.
    return engine >= first && engine <= last ? engine - first + 2 : kUnsetMessageValue;
}

int ShiftFromMessage(int value, int first, int last) {
    // For the range 1 to 3 the accepted values are 2 to 4, and 4 gives 4 - 2 + 1 = 3.
    return value >= 2 && value <= last - first + 2 ? value - 2 + first : kNoEngineValue;
}

}  // namespace

KsProtoBuf::BlendMode BlendModeToMessage(int mode) {
    return KsProtoBuf::BlendMode(ShiftToMessage(mode, 0, 4));
}

int BlendModeFromMessage(int value) {
    return ShiftFromMessage(value, 0, 4);
}

KsProtoBuf::CullMode CullModeToMessage(int mode) {
    return KsProtoBuf::CullMode(ShiftToMessage(mode, 1, 3));
}

int CullModeFromMessage(int value) {
    return ShiftFromMessage(value, 1, 3);
}

KsProtoBuf::TextureFilter TextureFilterToMessage(int filter) {
    return KsProtoBuf::TextureFilter(ShiftToMessage(filter, 0, 1));
}

int TextureFilterFromMessage(int value) {
    return ShiftFromMessage(value, 0, 1);
}

KsProtoBuf::WrapMode WrapModeToMessage(int mode) {
    return KsProtoBuf::WrapMode(ShiftToMessage(mode, 0, 2));
}

int WrapModeFromMessage(int value) {
    return ShiftFromMessage(value, 0, 2);
}

KsProtoBuf::ShadeMode ShadeModeToMessage(int mode) {
    return KsProtoBuf::ShadeMode(ShiftToMessage(mode, 1, 2));
}

int ShadeModeFromMessage(int value) {
    return ShiftFromMessage(value, 1, 2);
}

}  // namespace KS50
