#include "game/windows/edit.h"

#include "core/input/key_names.h"
#include "core/render/texture.h"
#include "core/text/text_graphic.h"
#include "game/windows/key_state.h"

using KS50::TString;

edit::edit() = default;
edit::~edit() = default;

void edit::image_set(const TString& file_name) {
    background_ = KS50::TTexture::Get(file_name);
    caret_ = KS50::TTexture::Get(kCaretPicture);
    if (background_ != nullptr) {
        background_->EnsureLoaded();
        width = background_->GetWidth();
        height = background_->GetHeight();
    }
    graphic_.reset(KS50::TTextGraphic::Create(text_, width, height, KS50::kTextVCenter, TString(),
                                              kFontSize, KS50::TColor(1, 1, 1, 1)));
}

void edit::text_clear() {
    text_ = TString();
    if (graphic_ != nullptr) {
        graphic_->SetText(text_);
    }
}

bool edit::enter_take() {
    const bool was = enter_;
    enter_ = false;
    return was;
}

void edit::AddTyped(const TString& typed) {
    const int count = typed.Length();
    for (int i = 0; i < count; ++i) {
        const KS50::TCodePoint c = typed.CharAt(i);
        if (c == KS50::kKeyEnter || c == '\n') {
            enter_ = true;
        } else if (c == KS50::kKeyBackspace) {
            if (text_.IsNotEmpty()) {
                text_.Erase(text_.Length() - 1, 1);
            }
        } else if (c >= ' ' && c != 127) {
            text_.AppendChar(c);
        }
    }
}

void edit::update() {
    key_state& keys = key_state::get();
    if (!active || keys.level_get() > key_level) {
        return;
    }
    for (TString typed = keys.text_take(key_level); typed.IsNotEmpty();
         typed = keys.text_take(key_level)) {
        AddTyped(typed);
    }
    if (keys.key_take(KS50::kKeyEnter, key_level)) {
        enter_ = true;
    }
    if (graphic_ != nullptr) {
        graphic_->SetText(text_);
    }
}

void edit::draw() {
    update();
    if (!active) {
        return;
    }
    const float left = x - width / 2.0f;
    if (background_ != nullptr) {
        background_->DrawSprite(x, y, alpha, 1.0f, 0.0f, 0);
    }
    if (graphic_ != nullptr) {
        graphic_->Draw(KS50::TVec2(left + 4, y - height / 2.0f), height, 1.0f, alpha);
        if (caret_ != nullptr) {
            const KS50::TRect extent = graphic_->GetExtents(1.0f);
            caret_->DrawSprite(left + 6 + extent.Width(), y, alpha, 1.0f, 0.0f, 0);
        }
    }
}
