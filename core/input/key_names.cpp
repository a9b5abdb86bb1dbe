#include "core/input/key_names.h"

#include "core/text/format.h"

namespace KS50 {

namespace {

struct TKeyName {
    int code;
    const char* name;
};

constexpr TKeyName kSpecialKeys[] = {
    {kKeyEnter, "Enter"},
    {kKeyEscape, "Escape"},
    {kKeyTab, "Tab"},
    {kKeyBackspace, "Backspace"},
    {kKeyUp, "Up"},
    {kKeyDown, "Down"},
    {kKeyLeft, "Left"},
    {kKeyRight, "Right"},
    {kKeyPaste, "Paste"},
    {kKeyPageUp, "PageUp"},
    {kKeyPageDown, "PageDown"},
    {kKeyShiftKey, "ShiftKey"},
    {kKeyControlKey, "ControlKey"},
    {kKeyAltKey, "AltKey"},
    {kKeyDelete, "Delete"},
};

}  // namespace

TString GetKeyName(int code) {
    for (const TKeyName& key : kSpecialKeys) {
        if (key.code == code) {
            return key.name;
        }
    }
    if (code >= kKeyF1 && code <= kKeyF12) {
        return Format("F%d", code - kKeyF1 + 1);
    }
    // No key event carries another negative code; as a code point it would be out of range,
    // which the one-character constructor turns into the empty text.
    return TString(static_cast<TCodePoint>(code));
}

}  // namespace KS50
