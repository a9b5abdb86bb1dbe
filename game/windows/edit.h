// The game's one-line text entry: takes typed text from the keyboard state while it is active
// and the input level allows it, shows it over a background picture with a caret, and reports
// Enter once per press.
#pragma once

#include <memory>

#include "core/text/string.h"
#include "game/model/ui_item.h"

namespace KS50 {
class TTexture;
class TTextGraphic;
}  // namespace KS50

class edit : public ui_item {
public:
    static constexpr const char* kCaretPicture = "ui/cursor.jpg";
    static constexpr int kFontSize = 15;

    edit();
    ~edit() override;

    // Loads the background and the caret picture; the background's size becomes the entry's.
    // A missing picture leaves the entry without it (and its size as it was).
    void image_set(const KS50::TString& file_name);
    KS50::TString text_get() const { return text_; }
    void text_clear();
    // Takes the keys typed since the last update: printable text is appended, backspace
    // removes the last character, Enter is remembered for `enter_take`.
    void update() override;
    void draw() override;
    // True once after Enter was pressed.
    bool enter_take();

    // The entry takes keys only while the keyboard state's level is at or below this.
    int key_level = 0;

private:
    void AddTyped(const KS50::TString& typed);

    KS50::TString text_;
    bool enter_ = false;
    std::shared_ptr<KS50::TTexture> background_;
    std::shared_ptr<KS50::TTexture> caret_;
    std::unique_ptr<KS50::TTextGraphic> graphic_;
};
