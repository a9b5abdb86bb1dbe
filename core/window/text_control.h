// TText: the label control. It shows a block of rich text (the text graphic's markup), can
// turn it, scroll it by lines and draw it faded, and lets links in it press a button of the
// same dialog: a link's id names the button whose command runs. Text fields build on it, and
// buttons carry one named "label".
#pragma once

#include <memory>

#include "core/render/color.h"
#include "core/text/string.h"
#include "core/window/window.h"

namespace KS50 {

class TTextGraphic;

class TText : public TWindow {
public:
    static void* Create();
    static TWindowClassId ClassId() { return &TText::Create; }

    // `spareFlag` adds kWindowSpareFlag.
    explicit TText(bool spareFlag = false);
    ~TText() override;

    const char* GetClassName() const override { return "TText"; }
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TWindow::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }

    void Init(TWindowStyle& style) override;
    void Draw() override;
    // `position` runs from 0 (first line on top) to 1 (last line visible).
    void SetScrollPosition(float position, int unused) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    // Lays the text out again unless it is the text shown already. Nothing without a graphic.
    virtual void SetText(const TString& text);
    // The text shown, markup included; empty without a graphic.
    virtual TString GetText() const;

    void SetAlpha(float alpha) { alpha_ = alpha; }
    float GetAlpha() const { return alpha_; }
    float GetScale() const { return scale_; }
    void SetRotation(float degrees, int originX, int originY);
    // The visible lines' rectangle at scale 1; empty without a graphic.
    TRect GetTextExtents() const;
    // Null until Init made it, and for good when the window had no size then.
    TTextGraphic* GetGraphic() const { return graphic_.get(); }

protected:
    // Shows the label as it was read, for subclasses that must never translate it.
    void CreateGraphic(const TString& label, int flags, const TString& fontName, int fontSize,
                       const TColor& color);

private:
    std::unique_ptr<TTextGraphic> graphic_;
    float scale_ = 1.0f;
    float alpha_ = 1.0f;
    // Added to the lines skipped at the end so that a position of 1 shows the last line whole.
    float scrollBias_ = 0.5f;
    TString pressedLink_;  // the link under the left-button press
};

// The window as a text control, or null.
TText* CastToText(TWindow* window);

}  // namespace KS50
