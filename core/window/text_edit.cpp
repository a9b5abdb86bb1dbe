/*
 * Lets the player type into a text control, keeping the typed characters and a cursor apart from
 * the markup that is shown. OnChar and OnKeyDown change text_ and cursor_, mostly after asking
 * FilterEdit, and UpdateDisplay rebuilds the shown text from them with escapes, password stars and
 * a blinking cursor. The fields of one dialog share a group, a list of plain pointers in joining
 * order that Tab walks through. A field joins as soon as it has a modal parent, which several
 * entry points retry, and must leave the group before it dies.
 */
#include "core/window/text_edit.h"

#include <algorithm>

#include "core/input/event.h"
#include "core/input/key_names.h"
#include "core/text/font_table.h"
#include "core/text/text_graphic.h"
#include "core/thread/anim_task.h"
#include "core/window/clock.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/platform_services.h"
#include "core/window/window_manager.h"
#include "core/window/window_spider.h"
#include "core/window/window_style.h"

namespace KS50 {

namespace {

constexpr int kBlinkPeriod = 200;  // milliseconds between display updates
constexpr int kBlinkCycle = 800;   // the cursor hides for the first half of each cycle
// Phases 0 to 400 hide the cursor and 401 to 799 show it.
constexpr int kBlinkHiddenUntil = 401;
constexpr const char* kCursorMark = "<cursor>";

constexpr TCodePoint kBackspace = 8;
constexpr TCodePoint kTab = 9;
constexpr TCodePoint kEnter = 13;
constexpr TCodePoint kEscape = 27;
constexpr int kKeyV = 'V';
constexpr int kLastHandledKey = 'Z';

// Typed text as the text graphic must read it to show it as typed: "<" and the escape
// character itself are escaped, so no typed text becomes a tag.
TString Literal(const TString& text) {
    TString shown;
    for (const char* p = text.CStr(); *p != 0; ++p) {
        if (*p == '<' || *p == '\\') {
            shown.AppendBytes("\\", 1);
        }
        shown.AppendBytes(p, 1);
    }
    return shown;
}

bool HasByteAbove127(const TString& text) {
    for (const char* p = text.CStr(); *p != 0; ++p) {
        if (static_cast<unsigned char>(*p) > 127) {
            return true;
        }
    }
    return false;
}

// Finds the edit group of a modal window: the first field met (children in list order) that
// has one. Fields without a group are passed over with their children.
class TextSpider : public TWindowSpider {
public:
    explicit TextSpider(TTextEdit* joining) : joining_(joining) {}
    // Returning true carries the walk on and false ends it. A group that already lists the joining
    // field is passed over, so the field cannot enter the same group twice.
    bool Visit(TWindow* window) override {
        if (window != joining_ && window->IsKindOf(TTextEdit::ClassId())) {
            auto* field = static_cast<TTextEdit*>(window);
            const auto& group = field->GetEditGroup();
            if (group == nullptr ||
                std::find(group->begin(), group->end(), joining_) != group->end()) {
                return true;
            }
            found = group;
            return false;
        }
        // Other windows are only searched for fields below them, and the result stops the outer
        // walk once a group is found.
        window->ForEachChild(*this, false);
        return found == nullptr;
    }

    std::shared_ptr<TTextEdit::TEditGroup> found;

private:
    TTextEdit* joining_;
};

}  // namespace

void* TTextEdit::Create() {
    return new TTextEdit;
}

TTextEdit::TTextEdit() : TText(false), blinkClock_(TClock::Create()) {
    AddFixedFlags(kWindowFocusable);
    blinkClock_->Start();
}

TTextEdit::~TTextEdit() {
    // The group holds plain pointers, so a field that stayed listed would leave its neighbours'
    // Tab key following a dead pointer.
    LeaveEditGroup();
}

bool TTextEdit::OnNewParent() {
    JoinEditGroup();
    return true;
}

void TTextEdit::Init(TWindowStyle& style) {
    JoinEditGroup();
    const bool password = style.GetBool("password", false);
    const int length = style.GetInt("length", 10);
    const TString ignore = style.GetString("ignore", TString());
    allowNonAscii_ = style.GetBool("utf8", true);
    // What the player typed before is never a string-table key.
    TWindowManager* manager = TWindowManager::Get();
    // Translation is switched off only while the base class reads the label; the earlier setting
    // is put back right afterwards, since other controls share it.
    const bool translated = manager != nullptr && manager->SetScriptFlag(false);
    if (password) {
        // Set before the base Init, which reaches SetText through CreateGraphic, so that the
        // initial label already appears as stars. A missing attribute does not undo an earlier
        // SetPassword(true).
        password_ = true;
    }
    TText::Init(style);
    if (manager != nullptr) {
        manager->SetScriptFlag(translated);
    }
    // Set after the label has gone in, so the limit does not shorten the initial text; it applies
    // to typing and pasting.
    maxLength_ = static_cast<unsigned>(length);
    ignore_ = ignore;
}

void TTextEdit::Draw() {
    // Catches fields that had no modal parent yet when they were created or attached; once the
    // field is in a group this returns at once.
    JoinEditGroup();
    TText::Draw();
}

bool TTextEdit::OnTaskAnimate() {
    // The periodic call is what makes the cursor blink, as the phase is read from the clock at
    // each update.
    UpdateDisplay();
    return true;
}

void TTextEdit::OnSetFocus(TWindow* /*previous*/) {
    focused_ = true;
}

void TTextEdit::OnKillFocus(TWindow* /*window*/) {
    focused_ = false;
}

// Replaces the whole text and puts the cursor at its end. It neither checks the length limit nor
// posts a change message.
void TTextEdit::SetText(const TString& text) {
    text_ = text;
    cursor_ = text_.Length();
    UpdateDisplay();
}

void TTextEdit::SetPassword(bool password) {
    password_ = password;
    UpdateDisplay();
}

// Asked before most edits and told of refused ones. With a limit of 10, an insert passes at 9
// characters and is refused at 10. Enter, Tab and refusals fall to the default and answer false.
bool TTextEdit::FilterEdit(int kind, TCodePoint character) {
    switch (kind) {
        case kEditInsert: {
            TTextGraphic* graphic = GetGraphic();
            if (graphic != nullptr && static_cast<unsigned>(text_.Length()) < maxLength_ &&
                HasFontGlyph(graphic->GetFontName(), character, true)) {
                return true;
            }
            FilterEdit(kEditRefused, character);
            return false;
        }
        case kEditMove:
        case kEditPaste:
            return true;
        default:
            return false;
    }
}

void TTextEdit::UpdateDisplay() {
    TString shown;
    if (password_) {
        // One star per character, so cursor_ points to the same place in the stars as in the text.
        for (int i = text_.Length(); i > 0; --i) {
            shown.AppendBytes("*", 1);
        }
    }
    TString display;
    TWindowManager* manager = TWindowManager::Get();
    if (manager != nullptr && manager->GetFocus() == this) {
        const int phase = blinkClock_->GetTime() % kBlinkCycle;
        if (phase < kBlinkHiddenUntil) {
            if (cursorShown_) {
                cursorShown_ = false;
                InvalidateScreen();
            }
            display = password_ ? shown : Literal(text_);
        } else {
            if (!cursorShown_) {
                cursorShown_ = true;
                InvalidateScreen();
            }
            const TString& source = password_ ? shown : text_;
            // The text is split before it is escaped, because cursor_ counts typed characters and
            // not the added backslashes. With the cursor at 2, "a<b" becomes "a\<", the mark, then
            // "b"; the mark itself stays unescaped so that it is read as a tag.
            display =
                password_ ? source.Substring(0, cursor_) : Literal(source.Substring(0, cursor_));
            if (editable_) {
                display += kCursorMark;
            }
            display += password_ ? source.Substring(cursor_) : Literal(source.Substring(cursor_));
        }
    } else {
        display = password_ ? shown : Literal(text_);
    }
    // Calls the base version by name: this class's own SetText would overwrite text_ with the
    // markup and call back here without end.
    TText::SetText(display);
}

void TTextEdit::PostChanged() {
    if (TWindowManager* manager = TWindowManager::Get()) {
        manager->PostMessage(
            std::make_unique<TMessage>(TMessage::kTextEditChanged, GetName(), nullptr));
    }
}

void TTextEdit::DeleteBeforeCursor() {
    // The caller must make sure that cursor_ is above 0.
    text_.Erase(cursor_ - 1, 1);
    --cursor_;
    UpdateDisplay();
}

void TTextEdit::MoveFocusInGroup() {
    TWindowManager* manager = TWindowManager::Get();
    if (group_ == nullptr || group_->empty() || manager == nullptr) {
        return;
    }
    const TEditGroup& group = *group_;
    const auto self = std::find(group.begin(), group.end(), this);
    const size_t start = self != group.end() ? static_cast<size_t>(self - group.begin()) : 0;
    TTextEdit* tried = this;
    // Starts with the next field and wraps round: from index 1 in a group of 3 it tries 2, 0, then
    // 1. If no field is active, the last one tried is this field itself, so the focus stays put.
    for (size_t step = 1; step <= group.size(); ++step) {
        tried = group[(start + step) % group.size()];
        if (tried->IsActive()) {
            break;
        }
    }
    manager->SetFocus(tried);
}

bool TTextEdit::OnChar(const TString& text) {
    if (!editable_) {
        return false;
    }
    // Only the first character of the input is looked at.
    const TCodePoint c = text.CharAt(0);
    switch (c) {
        case kEscape:
            return false;
        case kEnter:
            if (!FilterEdit(kEditEnter, c)) {
                return false;
            }
            PostChanged();
            return true;
        case kTab:
            // If the filter does not claim Tab, the focus moves on and the character is reported
            // as not taken.
            if (FilterEdit(kEditTab, c)) {
                PostChanged();
                return true;
            }
            MoveFocusInGroup();
            return false;
        case kBackspace:
            if (cursor_ > 0) {
                if (!FilterEdit(kEditMove, c)) {
                    return false;
                }
                // Backspace is asked about as a move, not an insert, so a full field can still be
                // shortened.
                DeleteBeforeCursor();
            } else if (!FilterEdit(kEditRefused, c)) {
                return false;
            }
            PostChanged();
            return true;
        default:
            break;
    }
    // Password fields are exempt from the non-ASCII ban.
    if (c > 127 && !allowNonAscii_ && !password_) {
        return false;
    }
    // Control and ignored characters are swallowed: the text stays as it is, yet the change
    // message still goes out.
    if (c <= 31 || ignore_.FindChar(c) >= 0) {
        PostChanged();
        return true;
    }
    if (!FilterEdit(kEditInsert, c)) {
        return false;
    }
    text_.Insert(cursor_, TString(c));
    ++cursor_;
    UpdateDisplay();
    PostChanged();
    return true;
}

bool TTextEdit::OnKeyDown(int keyCode, int modifiers) {
    JoinEditGroup();
    switch (keyCode) {
        case kKeyEnter:
            // The field takes Enter as typed text; the key itself goes on to the dialog,
            // which may confirm on it.
            return false;
        case kKeyLeft:
            if (cursor_ == 0) {
                // At either end of the text the key is still taken, and the filter is only told of
                // the refusal.
                FilterEdit(kEditRefused, static_cast<TCodePoint>(keyCode));
                return true;
            }
            if (FilterEdit(kEditMove, static_cast<TCodePoint>(keyCode))) {
                --cursor_;
                UpdateDisplay();
                return true;
            }
            break;
        case kKeyRight:
            if (cursor_ == text_.Length()) {
                FilterEdit(kEditRefused, static_cast<TCodePoint>(keyCode));
                return true;
            }
            if (FilterEdit(kEditMove, static_cast<TCodePoint>(keyCode))) {
                ++cursor_;
                UpdateDisplay();
                return true;
            }
            break;
        case kKeyDelete:
            if (cursor_ == text_.Length()) {
                FilterEdit(kEditRefused, static_cast<TCodePoint>(keyCode));
                return true;
            }
            // Removes the character after the cursor, so cursor_ stays where it is.
            text_.Erase(cursor_, 1);
            UpdateDisplay();
            return true;
        default:
            break;
    }
    // The cast makes codes from 128 to 255 negative, so they pass this test: 112 is above 90 and
    // is left to others, while 200 becomes -56 and goes on.
    if (static_cast<std::int8_t>(keyCode) > kLastHandledKey) {
        return false;
    }
    const bool pasteKey = (keyCode == kKeyV && (modifiers & kModCtrl) != 0) || keyCode == kKeyPaste;
    if (pasteKey && FilterEdit(kEditPaste, 0) && Paste()) {
        return true;
    }
    // Plain keys are claimed because their text arrives through OnChar; combinations with Ctrl,
    // Alt or the extended flag are passed on, as is a paste that failed.
    return (modifiers & (kModCtrl | kModAlt | kModExtended)) == 0;
}

bool TTextEdit::Paste() {
    TPlatformServices* platform = TPlatformServices::Get();
    TString clip = platform != nullptr ? platform->GetClipboardText() : TString();
    if (clip.IsEmpty() || (!allowNonAscii_ && HasByteAbove127(clip))) {
        return false;
    }
    // The cut comes before the filtering, so dropped characters still count: with a limit of 5,
    // "ab", a line break and "cdef" are cut after "d" and leave "abcd".
    clip = clip.Substring(0, static_cast<int>(std::min<unsigned>(maxLength_, clip.Length())));
    TString kept;
    for (int i = 0; i < clip.Length(); ++i) {
        const TCodePoint c = clip.CharAt(i);
        if (c >= 32 && ignore_.FindChar(c) < 0) {
            kept.AppendChar(c);
        }
    }
    // A paste replaces the whole text instead of inserting at the cursor. If nothing survives the
    // filter, the field ends up empty and the paste still counts as done.
    SetText(TString());
    if (kept.IsNotEmpty()) {
        // Runs the filter once for the whole paste, on the emptied text, and ignores its answer.
        FilterEdit(kEditInsert, ' ');
        SetText(kept);
    }
    return true;
}

void TTextEdit::JoinEditGroup() {
    TModalWindow* modal = GetModalParent();
    if (group_ != nullptr || modal == nullptr) {
        return;
    }
    StartAnimation(kBlinkPeriod, TAnimTask::kModeFromNow);
    TextSpider spider(this);
    spider.Visit(modal);
    // The first field in a dialog finds no group and starts one; later fields share it. Joining
    // order is therefore the Tab order.
    group_ = spider.found != nullptr ? spider.found : std::make_shared<TEditGroup>();
    group_->push_back(this);
}

void TTextEdit::LeaveEditGroup() {
    if (group_ != nullptr) {
        // Takes the field out of the shared list before dropping its hold on it; the list lives on
        // while other fields hold it.
        group_->erase(std::remove(group_->begin(), group_->end(), this), group_->end());
        group_.reset();
    }
    ReleaseAnim();
}

}  // namespace KS50
