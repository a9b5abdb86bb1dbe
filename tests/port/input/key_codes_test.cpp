/*
 * Pins the numbers that SDL keys, modifier states and control characters turn into, so that a
 * change in the mapping shows up as a failed row. Each translation test walks a table of inputs
 * and expected results, calling a function that needs no window or event queue. Zero stands for no
 * code, no modifier bits or no character, depending on the table.
 */
#include "port/input/key_codes.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace port {
namespace {

TEST(KeyCodes, KeepTheFrameworkNumbers) {
    // The framework's own key-code enumeration uses these numbers; scripts and saved hot-key
    // tables depend on them.
    EXPECT_EQ(key::kEnter, 13);
    EXPECT_EQ(key::kEscape, 27);
    EXPECT_EQ(key::kTab, 9);
    EXPECT_EQ(key::kBackspace, 8);
    EXPECT_EQ(key::kDelete, -1);
    // The ten codes run without a gap from -128 (up) to -119 (Alt), so the position in this array
    // gives the value: kPageUp at index 5 is -128 + 5 = -123. The loop bound is written out and
    // must grow with the list.
    const int inOrder[] = {key::kUp,         key::kDown,   key::kLeft,     key::kRight,
                           key::kPaste,      key::kPageUp, key::kPageDown, key::kShiftKey,
                           key::kControlKey, key::kAltKey};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(inOrder[i], -128 + i);
    }
    EXPECT_EQ(key::kF1, -100);
    EXPECT_EQ(key::kF12, -89);
    // Four flags can only add up to 15 if together they cover the bits 1, 2, 4 and 8.
    EXPECT_EQ(modifier::kShift | modifier::kControl | modifier::kAlt | modifier::kExtended, 15);
}

TEST(KeyCodes, TranslateSdlKeys) {
    struct Case {
        SDL_Keycode sdl;
        int code;
    };
    // Letters give their upper-case character, and left and right modifier keys share one code.
    // Keypad digits and operators match the main keys. F1 to F12 count up from -100, so F6 is -100
    // + 5 = -95, while F13 and later give 0.
    const Case cases[] = {
        {SDLK_a, 'A'},          {SDLK_z, 'Z'},        {SDLK_0, '0'},
        {SDLK_9, '9'},          {SDLK_RETURN, 13},    {SDLK_KP_ENTER, 13},
        {SDLK_ESCAPE, 27},      {SDLK_TAB, 9},        {SDLK_BACKSPACE, 8},
        {SDLK_SPACE, 32},       {SDLK_DELETE, -1},    {SDLK_UP, -128},
        {SDLK_DOWN, -127},      {SDLK_LEFT, -126},    {SDLK_RIGHT, -125},
        {SDLK_INSERT, -124},    {SDLK_PAGEUP, -123},  {SDLK_PAGEDOWN, -122},
        {SDLK_LSHIFT, -121},    {SDLK_RSHIFT, -121},  {SDLK_LCTRL, -120},
        {SDLK_RCTRL, -120},     {SDLK_LALT, -119},    {SDLK_RALT, -119},
        {SDLK_F1, -100},        {SDLK_F6, -95},       {SDLK_F12, -89},
        {SDLK_F13, 0},          {SDLK_F24, 0},        {SDLK_KP_0, '0'},
        {SDLK_KP_5, '5'},       {SDLK_KP_9, '9'},     {SDLK_KP_MULTIPLY, 42},
        {SDLK_KP_PLUS, 43},     {SDLK_EQUALS, 43},    {SDLK_SEPARATOR, 10},
        {SDLK_KP_MINUS, 45},    {SDLK_MINUS, 45},     {SDLK_KP_PERIOD, 46},
        {SDLK_PERIOD, 46},      {SDLK_KP_DIVIDE, 47}, {SDLK_SLASH, 47},
        {SDLK_SEMICOLON, 59},   {SDLK_COMMA, 44},     {SDLK_BACKQUOTE, 96},
        {SDLK_LEFTBRACKET, 91}, {SDLK_BACKSLASH, 92}, {SDLK_RIGHTBRACKET, 93},
        {SDLK_QUOTE, 39},       {SDLK_HOME, 36},      {SDLK_END, 35},
        {SDLK_PAUSE, 19},       {SDLK_CAPSLOCK, 20},  {SDLK_NUMLOCKCLEAR, 144},
        {SDLK_AUDIOPLAY, 0},    {0x00E9, 0x00E9},  // a national layout's "é" key keeps its
                                                   // character
    };
    for (const Case& c : cases) {
        // The raw number is printed too, since SDL returns an empty name for a key it has no name
        // for.
        EXPECT_EQ(KeyCodeFromSdl(c.sdl), c.code) << SDL_GetKeyName(c.sdl) << " (" << c.sdl << ")";
    }
}

TEST(KeyCodes, ModifiersFollowTheWindowsKeyboardLayer) {
    struct Case {
        Uint16 mod;
        SDL_Keycode key;
        int bits;
    };
    // Shift adds 1, Control 2, Alt 4 and an extended key 8. Shift+Insert is therefore 1 + 8 = 9,
    // and the right Control key's own press is 2 + 8 = 10 where the left one gives 2.
    const Case cases[] = {
        {KMOD_NONE, SDLK_a, 0},
        {KMOD_LSHIFT, SDLK_a, 1},
        {KMOD_RCTRL, SDLK_a, 2},
        {KMOD_LALT, SDLK_a, 4},
        {KMOD_LSHIFT | KMOD_LCTRL, SDLK_a, 3},
        {KMOD_LCTRL | KMOD_RALT, SDLK_e, 2},  // AltGr: typed characters, no Alt
        {KMOD_LSHIFT, SDLK_INSERT, 9},        // Shift+Insert on the editing block
        {KMOD_NONE, SDLK_KP_0, 0},
        {KMOD_RCTRL, SDLK_RCTRL, 10},
        {KMOD_LCTRL, SDLK_LCTRL, 2},
        {KMOD_NONE, SDLK_KP_ENTER, 8},
        {KMOD_NONE, SDLK_RETURN, 0},
        {KMOD_LALT, SDLK_RETURN, 4},  // Alt+Enter
        {KMOD_NUM | KMOD_CAPS, SDLK_a, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyModifiers(c.mod, c.key), c.bits) << SDL_GetKeyName(c.key) << " mod " << c.mod;
    }
    // Without a key the AltGr rule does not apply: Control 2, Alt 4 and Shift 1 all stay, making
    // 7.
    EXPECT_EQ(HeldModifiers(KMOD_LCTRL | KMOD_RALT | KMOD_RSHIFT), 7);
}

TEST(KeyCodes, ControlCharactersThatTextInputLeavesOut) {
    struct Case {
        SDL_Keycode key;
        Uint16 mod;
        int character;
    };
    // Control with a letter gives its place in the alphabet, so P is 16, and Shift changes
    // nothing. The left bracket follows on from Z: 91 - 64 = 27. Alt suppresses the character,
    // even for Return.
    const Case cases[] = {
        {SDLK_RETURN, KMOD_NONE, 13},
        {SDLK_KP_ENTER, KMOD_NONE, 13},
        {SDLK_RETURN, KMOD_LCTRL, 10},
        {SDLK_BACKSPACE, KMOD_NONE, 8},
        {SDLK_BACKSPACE, KMOD_LCTRL, 127},
        {SDLK_TAB, KMOD_LSHIFT, 9},
        {SDLK_TAB, KMOD_LCTRL, 0},
        {SDLK_ESCAPE, KMOD_NONE, 27},
        {SDLK_p, KMOD_LCTRL, 16},
        {SDLK_a, KMOD_RCTRL | KMOD_LSHIFT, 1},
        {SDLK_z, KMOD_LCTRL, 26},
        {SDLK_LEFTBRACKET, KMOD_LCTRL, 27},
        {SDLK_a, KMOD_NONE, 0},
        {SDLK_a, KMOD_LSHIFT, 0},
        {SDLK_RETURN, KMOD_LALT, 0},
        {SDLK_p, KMOD_LALT, 0},
        {SDLK_F1, KMOD_LCTRL, 0},
        {SDLK_1, KMOD_LCTRL, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ControlCharacter(c.key, c.mod), c.character)
            << SDL_GetKeyName(c.key) << " mod " << c.mod;
    }
}

}  // namespace
}  // namespace port
