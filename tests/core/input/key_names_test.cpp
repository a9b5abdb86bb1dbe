/*
 * Checks the key table from both sides: the codes that GetKeyName turns into text, and the codes
 * that the input layer produces from SDL keys. Negative codes stand for special keys and positive
 * ones for Unicode characters, apart from a few control codes such as 13 that have key names. The
 * last test chains KeyCodeFromSdl into GetKeyName, so it holds only while both layers number their
 * keys alike.
 */
#include "core/input/key_names.h"

#include <gtest/gtest.h>

#include <string>

#include <SDL.h>

#include "port/input/key_codes.h"

using namespace KS50;

namespace {

// Copies by byte length and not up to the first zero byte. A name made of one zero byte would
// therefore differ from "", which the case for code 0 depends on.
std::string Str(const TString& text) {
    return std::string(text.CStr(), text.ByteLength());
}

}  // namespace

// The function keys form one run, F1 at -100 up to F12 at -89, so F6 is -100 + 5 = -95. Characters
// come back as UTF-8: 233 gives two bytes, 0x20AC three and 0x1F600 four. 0x110000 lies one past
// the last Unicode code point.
TEST(KeyNames, SpecialKeysAndCharacters) {
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {13, "Enter"},
        {27, "Escape"},
        {9, "Tab"},
        {8, "Backspace"},
        {-128, "Up"},
        {-127, "Down"},
        {-126, "Left"},
        {-125, "Right"},
        {-124, "Paste"},
        {-123, "PageUp"},
        {-122, "PageDown"},
        {-121, "ShiftKey"},
        {-120, "ControlKey"},
        {-119, "AltKey"},
        {-1, "Delete"},
        {-100, "F1"},
        {-95, "F6"},
        {-89, "F12"},
        {65, "A"},
        {'7', "7"},
        {32, " "},
        {233, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0, ""},
        // Just outside the function keys: no key names, and no characters either.
        {-88, ""},
        {-101, ""},
        {-2, ""},
        {0x110000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(GetKeyName(c.code)), c.name) << "code " << c.code;
    }
}

// The input layer produces the codes without seeing this enum; both must stay the same table.
TEST(KeyNames, InputLayerUsesTheSameCodes) {
    const struct {
        int framework;
        int input;
    } pairs[] = {
        {kKeyNone, port::key::kNone},         {kKeyBackspace, port::key::kBackspace},
        {kKeyTab, port::key::kTab},           {kKeyEnter, port::key::kEnter},
        {kKeyEscape, port::key::kEscape},     {kKeySpace, port::key::kSpace},
        {kKeyDelete, port::key::kDelete},     {kKeyUp, port::key::kUp},
        {kKeyDown, port::key::kDown},         {kKeyLeft, port::key::kLeft},
        {kKeyRight, port::key::kRight},       {kKeyPaste, port::key::kPaste},
        {kKeyPageUp, port::key::kPageUp},     {kKeyPageDown, port::key::kPageDown},
        {kKeyShiftKey, port::key::kShiftKey}, {kKeyControlKey, port::key::kControlKey},
        {kKeyAltKey, port::key::kAltKey},     {kKeyF1, port::key::kF1},
        {kKeyF12, port::key::kF12},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(p.framework, p.input);
    }
}

// Several host keys may share one code: the right Ctrl key arrives as the general ControlKey, and
// the keypad Enter as Enter. SDLK_a is the lowercase letter, 97, yet it must arrive as 65, "A".
TEST(KeyNames, HostKeysArriveUnderTheirNames) {
    const struct {
        SDL_Keycode sdl;
        const char* name;
    } cases[] = {
        {SDLK_UP, "Up"},
        {SDLK_PAGEDOWN, "PageDown"},
        {SDLK_INSERT, "Paste"},
        {SDLK_DELETE, "Delete"},
        {SDLK_F6, "F6"},
        {SDLK_F12, "F12"},
        {SDLK_RCTRL, "ControlKey"},
        {SDLK_KP_ENTER, "Enter"},
        {SDLK_a, "A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(GetKeyName(port::KeyCodeFromSdl(c.sdl))), c.name) << c.name;
    }
}
