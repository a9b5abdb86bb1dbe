// The game's text field for window scripts, registered as "TextEdit" in place of the
// framework's own: an initial text that the first click or key clears ("clear_initial"), a
// key-click sound picked at random from numbered files for every accepted character
// ("sound_file", "max_sounds"), and a named window of the same dialog shown exactly while the
// field holds text ("enable_window"), such as an OK button that makes no sense for an empty
// name.
#pragma once

#include <memory>

#include "core/text/string.h"
#include "core/window/text_edit.h"
#include "game/windows/win_base.h"

namespace KS50 {
class TSound;
}

class text_edit : public win_class<text_edit, KS50::TTextEdit> {
public:
    static constexpr const char* kTypeName = "TextEdit";
    static constexpr const char* kClassName = "text_edit";
    static constexpr int kBackspace = 8;

    // The game's attributes, then the framework field's.
    void Init(KS50::TWindowStyle& style) override;
    // The first click only clears the initial text; later clicks go to the text's links.
    bool OnMouseUp(const KS50::TPoint& point) override;
    // Asked before every change: clears the initial text first, plays a key sound for an
    // accepted character and shows or hides the enable window for the length to come.
    bool FilterEdit(int kind, KS50::TCodePoint character) override;

    bool cleared = true;
    KS50::TString enable_window;
    KS50::TString sound_base;
    int sound_count = 1;
    std::shared_ptr<KS50::TSound> last_sound;

private:
    void ClearInitial();
    void PlayKeySound();
    void UpdateEnableWindow(int change);
};
