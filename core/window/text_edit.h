// TTextEdit: the one-line text field. The player types into a text control: a blinking
// cursor, a length limit, an optional password display, characters it drops, paste from the
// clipboard, the cursor keys, and Tab to the next field of the same dialog (the fields of one
// modal window form an edit group). Every change by typing is posted as a kTextEditChanged
// message. Subclasses hook FilterEdit to refuse edits or to add clicks.
//
// What the player types is shown as typed, never read as markup: "<b>" shows those three
// characters.
#pragma once

#include <memory>
#include <vector>

#include "core/window/text_control.h"

namespace KS50 {

class TClock;

class TTextEdit : public TText {
public:
    // What FilterEdit is asked about.
    enum TEditKind {
        kEditInsert = 0,  // typing a character
        kEditMove = 1,    // moving the cursor, or Backspace
        kEditEnter = 2,
        kEditTab = 3,
        kEditPaste = 4,
        kEditRefused = 5,  // notice: an edit was refused (the answer matters for Backspace)
    };
    using TEditGroup = std::vector<TTextEdit*>;  // not owned: each field leaves as it dies

    static void* Create();
    static TWindowClassId ClassId() { return &TTextEdit::Create; }

    TTextEdit();
    ~TTextEdit() override;

    const char* GetClassName() const override { return "TTextEdit"; }
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TText::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }

    bool OnNewParent() override;
    void Init(TWindowStyle& style) override;
    void Draw() override;
    // The cursor's blink.
    bool OnTaskAnimate() override;
    bool OnChar(const TString& text) override;
    bool OnKeyDown(int keyCode, int modifiers) override;
    void OnSetFocus(TWindow* previous) override;
    void OnKillFocus(TWindow* window) override;

    // The edited text; the cursor goes to its end.
    void SetText(const TString& text) override;
    // The edited text as typed: never the stars of a password, never the cursor.
    TString GetText() const override { return text_; }

    // True lets the edit happen. The base allows a character while the text is shorter than
    // the limit and the font has it (telling kEditRefused otherwise), cursor moves and paste.
    virtual bool FilterEdit(int kind, TCodePoint character);

    void SetPassword(bool password);
    void SetIgnore(const TString& characters) { ignore_ = characters; }
    void SetAllowNonAscii(bool allow) { allowNonAscii_ = allow; }
    void SetMaxLength(unsigned length) { maxLength_ = length; }
    unsigned GetMaxLength() const { return maxLength_; }
    int GetCursor() const { return cursor_; }
    bool IsFocused() const { return focused_; }
    const std::shared_ptr<TEditGroup>& GetEditGroup() const { return group_; }

    // Joins the group of the first field of the same modal window that has one (or starts
    // one) and starts the blink. Nothing outside a modal window or once in a group.
    void JoinEditGroup();
    void LeaveEditGroup();

protected:
    void SetEditable(bool editable) { editable_ = editable; }
    bool IsEditable() const { return editable_; }

private:
    void UpdateDisplay();
    void PostChanged();
    void DeleteBeforeCursor();
    void MoveFocusInGroup();
    // True when the clipboard held usable text.
    bool Paste();

    unsigned maxLength_ = 10;
    std::shared_ptr<TEditGroup> group_;
    TString text_;
    int cursor_ = 0;  // characters before the cursor
    bool editable_ = true;
    bool allowNonAscii_ = true;
    bool password_ = false;
    bool cursorShown_ = false;
    TString ignore_;
    std::shared_ptr<TClock> blinkClock_;
    bool focused_ = false;
};

}  // namespace KS50
