// The game's key codes and modifier bits, and their translation from SDL's keyboard events.
//
// Key events carry the framework's key code: the character code for ordinary keys (letters
// as upper-case ASCII), Windows virtual-key numbers for the keys the game names by them, and
// small negative numbers for arrows, paging, function and modifier keys. The framework
// defines the same numbers for its own use; they are repeated here because this layer
// knows nothing of the framework, and a test holds both to the same table.
#pragma once

#include <cstdint>

namespace port {

namespace key {
constexpr int kNone = 0;
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kDelete = -1;
constexpr int kUp = -128;
constexpr int kDown = -127;
constexpr int kLeft = -126;
constexpr int kRight = -125;
constexpr int kPaste = -124;  // the Insert key
constexpr int kPageUp = -123;
constexpr int kPageDown = -122;
constexpr int kShiftKey = -121;
constexpr int kControlKey = -120;
constexpr int kAltKey = -119;
constexpr int kF1 = -100;  // F1 to F12 are -100 to -89
constexpr int kF12 = -89;
}  // namespace key

namespace modifier {
constexpr int kShift = 1;
constexpr int kControl = 2;
constexpr int kAlt = 4;
// The key is one of the duplicates outside the numeric pad (right Ctrl and Alt, the arrows and
// the editing block, the pad's Enter and divide).
constexpr int kExtended = 8;
}  // namespace modifier

// The key code for an SDL key (SDL_Keycode). Printable keys outside the table keep their
// character; keys with no code (F13 and above, media keys) give 0.
int KeyCodeFromSdl(std::int32_t sdlKey);

// Whether Windows flags this key as extended.
bool IsExtendedKey(std::int32_t sdlKey);

// Modifier bits for a key event: Shift and Ctrl as held, Alt as held without Ctrl (Ctrl+Alt is
// the AltGr combination and types characters), plus the extended bit of the key itself.
int KeyModifiers(std::uint16_t sdlMod, std::int32_t sdlKey);

// Shift, Ctrl and Alt as held, for mouse and system events.
int HeldModifiers(std::uint16_t sdlMod);

// The character that Windows types for a key that SDL's text input leaves
// out: Enter 13 (Ctrl: 10), Backspace 8 (Ctrl: 127), Tab 9, Escape 27, Ctrl with a letter 1 to
// 26, Ctrl with [ \ ] 27 to 29. 0 for every other key and whenever Alt is held without Ctrl.
int ControlCharacter(std::int32_t sdlKey, std::uint16_t sdlMod);

}  // namespace port
