// The key codes that key events carry, and the names scripts and hot-key tables use for them.
#pragma once

#include "core/text/string.h"

namespace KS50 {

// Ordinary keys carry their character code (letters as upper-case ASCII); the special keys
// have the fixed numbers below. The values are also what the input layer produces from the
// host's key events, so they must never be renumbered.
enum TKeyCode : int {
    kKeyNone = 0,
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyDelete = -1,
    kKeyUp = -128,
    kKeyDown = -127,
    kKeyLeft = -126,
    kKeyRight = -125,
    kKeyPaste = -124,
    kKeyPageUp = -123,
    kKeyPageDown = -122,
    kKeyShiftKey = -121,
    kKeyControlKey = -120,
    kKeyAltKey = -119,
    kKeyF1 = -100,
    kKeyF12 = -89,
};

// The name of a key code: the special keys by name ("Enter", "PageUp", "F6"), every other code
// as the one character it stands for. Code 0 and codes that are no character (negative codes
// outside the table, values beyond Unicode) give the empty text.
TString GetKeyName(int code);

}  // namespace KS50
