/*
 * Translates SDL key codes and modifier masks into the numbers and bits the game works with. The
 * functions are pure: they keep no state and can be called in any order. One key press is
 * described by three independent answers, namely its key code, its modifier bits and the control
 * character it types, if it types one. Left and right variants of a key often share a key code,
 * and the extended bit then separates some of them. Control and Alt held together count as Control
 * without Alt, both for key modifiers and for control characters.
 */
#include "port/input/key_codes.h"

#include <SDL.h>

namespace port {

namespace {

// Virtual-key numbers of keys outside the framework's own table; the game sees them as Windows
// numbers them (so Home arrives as 36, the same number as "$").
constexpr int kVkClear = 12;
constexpr int kVkPause = 19;
constexpr int kVkCapital = 20;
constexpr int kVkEnd = 35;
constexpr int kVkHome = 36;
// Several of these numbers equal a character that KeyCodeFromSdl also returns: 43 is both Execute
// and "+", 44 both Print Screen and ",", 91 both the left GUI key and "[". A code alone therefore
// does not identify the physical key.
constexpr int kVkSelect = 41;
constexpr int kVkExecute = 43;
constexpr int kVkSnapshot = 44;
constexpr int kVkHelp = 47;
constexpr int kVkLeftWin = 91;
constexpr int kVkRightWin = 92;
constexpr int kVkApps = 93;
constexpr int kVkSleep = 95;
constexpr int kVkNumLock = 144;
constexpr int kVkScroll = 145;

// The pad's separator key: Windows types a line feed for it.
constexpr int kSeparator = 10;

// Windows reports AltGr as Control plus Alt, so a mask with both must not pass as a plain Alt
// chord. Either side's key satisfies each test, since the SDL masks cover left and right.
bool IsAltWithoutControl(std::uint16_t mod) {
    return (mod & KMOD_ALT) != 0 && (mod & KMOD_CTRL) == 0;
}

}  // namespace

// Handles the contiguous ranges first, then the individually named keys, and lets the rest through
// only if they are plain characters. Shift plays no part, so a key gives one code whether or not
// it is held.
int KeyCodeFromSdl(std::int32_t sdlKey) {
    // SDL names letter keys by their lowercase character, while the result is the capital: SDLK_c
    // (99) gives 99 - 97 + 65 = 67, "C".
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) {
        return sdlKey - SDLK_a + 'A';
    }
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) {
        return sdlKey;
    }
    // SDL numbers F1 to F12 without gaps, so the offset carries over: F5 becomes key::kF1 + 4. F13
    // and up are not adjacent to F12 in SDL and cannot simply extend this range.
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) {
        return key::kF1 + (sdlKey - SDLK_F1);
    }
    switch (sdlKey) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return key::kShiftKey;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return key::kControlKey;
        case SDLK_LALT:
        case SDLK_RALT:
            return key::kAltKey;
        case SDLK_PAGEUP:
            return key::kPageUp;
        case SDLK_PAGEDOWN:
            return key::kPageDown;
        case SDLK_LEFT:
            return key::kLeft;
        case SDLK_UP:
            return key::kUp;
        case SDLK_RIGHT:
            return key::kRight;
        case SDLK_DOWN:
            return key::kDown;
        case SDLK_INSERT:
            return key::kPaste;
        case SDLK_DELETE:
            return key::kDelete;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return key::kEnter;
        case SDLK_ESCAPE:
            return key::kEscape;
        case SDLK_TAB:
        case SDLK_KP_TAB:
            return key::kTab;
        case SDLK_BACKSPACE:
        case SDLK_KP_BACKSPACE:
            return key::kBackspace;
        case SDLK_SPACE:
        case SDLK_KP_SPACE:
            return key::kSpace;
        // The pad digits share their codes with the top row. SDL places pad 0 after pad 9, so a
        // single offset from SDLK_KP_0 would not work here.
        case SDLK_KP_0:
            return '0';
        case SDLK_KP_1:
            return '1';
        case SDLK_KP_2:
            return '2';
        case SDLK_KP_3:
            return '3';
        case SDLK_KP_4:
            return '4';
        case SDLK_KP_5:
            return '5';
        case SDLK_KP_6:
            return '6';
        case SDLK_KP_7:
            return '7';
        case SDLK_KP_8:
            return '8';
        case SDLK_KP_9:
            return '9';
        case SDLK_KP_MULTIPLY:
            return '*';
        case SDLK_KP_PLUS:
        case SDLK_EQUALS:  // the key that carries "+" on the US layout
        case SDLK_PLUS:
            return '+';
        case SDLK_SEPARATOR:
        case SDLK_KP_COMMA:
            return kSeparator;
        case SDLK_KP_MINUS:
        case SDLK_MINUS:
            return '-';
        case SDLK_KP_PERIOD:
        case SDLK_KP_DECIMAL:
        case SDLK_PERIOD:
            return '.';
        case SDLK_KP_DIVIDE:
        case SDLK_SLASH:
            return '/';
        case SDLK_SEMICOLON:
            return ';';
        case SDLK_COMMA:
            return ',';
        case SDLK_BACKQUOTE:
            return '`';
        case SDLK_LEFTBRACKET:
            return '[';
        case SDLK_BACKSLASH:
            return '\\';
        case SDLK_RIGHTBRACKET:
            return ']';
        case SDLK_QUOTE:
            return '\'';
        case SDLK_HOME:
            return kVkHome;
        case SDLK_END:
            return kVkEnd;
        case SDLK_PAUSE:
            return kVkPause;
        case SDLK_CAPSLOCK:
            return kVkCapital;
        case SDLK_NUMLOCKCLEAR:
            return kVkNumLock;
        case SDLK_SCROLLLOCK:
            return kVkScroll;
        case SDLK_PRINTSCREEN:
            return kVkSnapshot;
        case SDLK_LGUI:
            return kVkLeftWin;
        case SDLK_RGUI:
            return kVkRightWin;
        case SDLK_APPLICATION:
        case SDLK_MENU:
            return kVkApps;
        case SDLK_CLEAR:
        case SDLK_KP_CLEAR:
            return kVkClear;
        case SDLK_SELECT:
            return kVkSelect;
        case SDLK_EXECUTE:
            return kVkExecute;
        case SDLK_HELP:
            return kVkHelp;
        case SDLK_SLEEP:
            return kVkSleep;
        default:
            break;
    }
    // Keys without a character of their own (F13 to F24, media and application keys) carry
    // SDL's scancode mark; they have no code in the game.
    if ((sdlKey & SDLK_SCANCODE_MASK) != 0 || sdlKey <= 0) {
        return key::kNone;
    }
    // Other printable keys of national layouts keep their character.
    return sdlKey;
}

// Separates keys that KeyCodeFromSdl merges: pad Enter is extended and Return is not, though both
// give key::kEnter, and likewise pad "/" against the main "/".
bool IsExtendedKey(std::int32_t sdlKey) {
    switch (sdlKey) {
        case SDLK_RCTRL:
        case SDLK_RALT:
        case SDLK_INSERT:
        case SDLK_DELETE:
        case SDLK_HOME:
        case SDLK_END:
        case SDLK_PAGEUP:
        case SDLK_PAGEDOWN:
        case SDLK_LEFT:
        case SDLK_RIGHT:
        case SDLK_UP:
        case SDLK_DOWN:
        case SDLK_KP_ENTER:
        case SDLK_KP_DIVIDE:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_PRINTSCREEN:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_APPLICATION:
            return true;
        default:
            return false;
    }
}

// Folds left and right keys into one bit each and reports the raw state, so Control plus Alt sets
// both bits here, unlike in KeyModifiers.
int HeldModifiers(std::uint16_t sdlMod) {
    int bits = 0;
    if ((sdlMod & KMOD_SHIFT) != 0) {
        bits |= modifier::kShift;
    }
    if ((sdlMod & KMOD_CTRL) != 0) {
        bits |= modifier::kControl;
    }
    if ((sdlMod & KMOD_ALT) != 0) {
        bits |= modifier::kAlt;
    }
    return bits;
}

int KeyModifiers(std::uint16_t sdlMod, std::int32_t sdlKey) {
    // Alt is taken out first and put back only when Control is up. With Control and Alt held on
    // the right arrow the result is kControl and kExtended, without kAlt.
    int bits = HeldModifiers(sdlMod) & ~modifier::kAlt;
    if (IsAltWithoutControl(sdlMod)) {
        bits |= modifier::kAlt;
    }
    if (IsExtendedKey(sdlKey)) {
        bits |= modifier::kExtended;
    }
    return bits;
}

// Returns 0 when the key types no control character; printable keys without Control also give 0.
int ControlCharacter(std::int32_t sdlKey, std::uint16_t sdlMod) {
    // This comes before the key switch, so Alt+Enter yields 0 and not a carriage return.
    if (IsAltWithoutControl(sdlMod)) {
        return 0;
    }
    const bool control = (sdlMod & KMOD_CTRL) != 0;
    switch (sdlKey) {
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return control ? '\n' : '\r';
        case SDLK_BACKSPACE:
            return control ? 127 : '\b';
        case SDLK_TAB:
            return control ? 0 : '\t';
        case SDLK_ESCAPE:
            return 27;
        default:
            break;
    }
    if (!control) {
        return 0;
    }
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) {
        // Control with a letter gives its place in the alphabet: Ctrl+C is 99 - 97 + 1 = 3.
        return sdlKey - SDLK_a + 1;
    }
    switch (sdlKey) {
        // These continue the ASCII control codes after Ctrl+Z (26), so Ctrl+[ gives 27, the same
        // character as Escape.
        case SDLK_LEFTBRACKET:
            return 27;
        case SDLK_BACKSLASH:
            return 28;
        case SDLK_RIGHTBRACKET:
            return 29;
        default:
            return 0;
    }
}

}  // namespace port
