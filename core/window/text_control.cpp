/*
 * Shows a text graphic inside a window and turns clicks on its links into button commands. Init
 * reads the style, translates the label and, if the window has a size, builds the graphic through
 * CreateGraphic; without a graphic, the text, scroll and draw calls do nothing. Drawing and hit
 * tests are handed to the graphic, while this class decides when the screen must be redrawn. A
 * link press is remembered in OnMouseDown and carried out in OnMouseUp only if the release falls
 * on the same link.
 */
#include "core/window/text_control.h"

#include "core/debug/log.h"
#include "core/render/renderer.h"
#include "core/script/lua_table.h"
#include "core/script/script_number.h"
#include "core/text/format.h"
#include "core/text/string_table.h"
#include "core/text/text_graphic.h"
#include "core/window/button.h"
#include "core/window/modal_window.h"
#include "core/window/platform_services.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"

namespace KS50 {

namespace {

constexpr const char* kDefaultFont = "__DEFAULT";
constexpr int kDefaultFontSize = 16;
// A size of 0 in a description means "small", not "invisible".
constexpr int kZeroSizeFont = 12;
const TVec4 kDefaultColour(0.0f, 1.0f, 0.0f, 1.0f);

// A sign or a space is enough to fail: "3.5" passes, while "-5" does not and is looked up as a
// key.
bool OnlyDigitsAndPoints(const TString& text) {
    for (const char* p = text.CStr(); *p != 0; ++p) {
        if ((*p < '0' || *p > '9') && *p != '.') {
            return false;
        }
    }
    return true;
}

// The label as shown: "#text" is shown as "text", numbers as themselves, and any other label
// is a key into the string table while the window script translates.
TString TranslateLabel(const TString& label) {
    TWindowManager* manager = TWindowManager::Get();
    TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
    if (script == nullptr || !script->GetTranslateLabels() || label.IsEmpty()) {
        return label;
    }
    if (label.CStr()[0] == '#') {
        return TString(label.CStr() + 1);
    }
    if (OnlyDigitsAndPoints(label)) {
        return label;
    }
    TPlatformServices* platform = TPlatformServices::Get();
    const TStringTable* table = platform != nullptr ? platform->GetStringTable() : nullptr;
    return table != nullptr ? table->GetString(label) : label;
}

}  // namespace

void* TText::Create() {
    return new TText(false);
}

TText::TText(bool spareFlag) {
    if (spareFlag) {
        AddFixedFlags(kWindowSpareFlag);
    }
}

// Defined here because the unique_ptr needs the complete TTextGraphic, which the header only
// declares.
TText::~TText() = default;

// The class test also accepts subclasses that answer to TText's class id, and a null window gives
// null.
TText* CastToText(TWindow* window) {
    return window != nullptr && window->IsKindOf(TText::ClassId()) ? static_cast<TText*>(window)
                                                                   : nullptr;
}

void TText::Init(TWindowStyle& style) {
    const TString name = style.GetString("name", TString());
    TString label = style.GetString("label", TString());
    TString fontName = kDefaultFont;
    int fontSize = kDefaultFontSize;
    TVec4 colour = kDefaultColour;
    // The font table holds the name, size and colour at positions 1 to 3; each missing entry falls
    // back to the default set above.
    if (std::unique_ptr<TLuaTable> font = style.GetTable("font"); font && font->IsTable()) {
        fontName = font->GetStringAt(1, fontName);
        fontSize = ScriptInt(font->GetNumberAt(2, fontSize), 0, TTextGraphic::kMaxFontSize,
                             kDefaultFontSize, "font size");
        colour = font->GetVec4At(3, colour);
    }
    if (fontSize == 0) {
        fontSize = kZeroSizeFont;
    }
    label = TranslateLabel(label);
    const int defaultFlags = style.GetInt("defflags", 0);
    // An explicit "flags" replaces "defflags" entirely; the two are not combined.
    const int flags = style.GetInt("flags", defaultFlags);
    const int padding = style.GetInt("padding", 0);
    const float rotation = ScriptFloat(style.GetNumber("rotation", 0), 0.0f, "text rotation");
    int originX = style.GetInt("rotationOriginX", 0);
    int originY = style.GetInt("rotationOriginY", 0);
    const int rotationAlign = style.GetInt("rotationAlign", 0);

    // The base class has to run before the size test, since the graphic is built to the window's
    // width and height.
    TWindow::Init(style);
    if (GetWidth() == 0 || GetHeight() == 0) {
        Log(Format("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'",
                   name, label));
        return;
    }
    CreateGraphic(label, flags, fontName, fontSize, TColor(colour.x, colour.y, colour.z, colour.w));
    if (graphic_ == nullptr) {
        return;
    }
    graphic_->SetLineSpacing(padding);
    if (rotation != 0) {
        int width = GetWidth();
        int height = GetHeight();
        // Each axis is resolved on its own from the alignment bits. The resulting origin is handed
        // over negated, whereas SetRotation passes its caller's origin on unchanged.
        ResolveAxis(originX, width, &TWindow::GetWidth, (rotationAlign & kHAlignCenter) != 0,
                    (rotationAlign & kHAlignRight) != 0);
        ResolveAxis(originY, height, &TWindow::GetHeight, (rotationAlign & kVAlignCenter) != 0,
                    (rotationAlign & kVAlignBottom) != 0);
        graphic_->SetRotation(rotation, -originX, -originY);
    }
}

void TText::CreateGraphic(const TString& label, int flags, const TString& fontName, int fontSize,
                          const TColor& color) {
    // The size is read before the graphic is created and set again afterwards, so the window keeps
    // the dimensions the graphic was made for.
    const int width = GetWidth();
    const int height = GetHeight();
    graphic_.reset(TTextGraphic::Create(label, width, height, flags, fontName, fontSize, color));
    SetSize(width, height);
    // This call is virtual: a subclass that keeps its own copy of the text, as the edit field
    // does, receives the label here. In a plain control it ends early if the graphic already holds
    // the label.
    SetText(label);
}

void TText::SetText(const TString& text) {
    // Setting the same text again costs no new layout and no redraw, so callers may repeat it
    // freely.
    if (graphic_ == nullptr || graphic_->GetText() == text) {
        return;
    }
    // The old text must be wiped; a control that showed nothing has nothing to wipe.
    if (graphic_->GetText().IsNotEmpty()) {
        InvalidateScreen();
    }
    graphic_->SetText(text);
}

TString TText::GetText() const {
    return graphic_ != nullptr ? graphic_->GetText() : TString();
}

void TText::SetRotation(float degrees, int originX, int originY) {
    if (graphic_ != nullptr) {
        graphic_->SetRotation(degrees, originX, originY);
    }
}

TRect TText::GetTextExtents() const {
    // Measured at scale 1 whatever scale_ is, unlike Draw and SetScrollPosition, which use scale_.
    return graphic_ != nullptr ? graphic_->GetExtents(1.0f) : TRect();
}

void TText::SetScrollPosition(float position, int /*unused*/) {
    if (graphic_ == nullptr || position == static_cast<float>(graphic_->GetLineCount())) {
        return;
    }
    const int skip = graphic_->CountLinesFittingFromEnd(scale_);
    // Position 0 always gives 0. If the graphic counts 8 lines, a position of 0.5 scrolls to (0.5
    // + 8) * 0.5 = 4.25 and a position of 1 to 8.5.
    graphic_->SetScrollPosition((scrollBias_ + static_cast<float>(skip)) * position);
    InvalidateScreen();
}

void TText::Draw() {
    TRenderer* renderer = TRenderer::Get();
    if (graphic_ == nullptr || renderer == nullptr) {
        return;
    }
    // As in the other controls, 2D mode is ended only by the code that began it.
    const bool began = !renderer->IsIn2d() && renderer->Begin2d();
    graphic_->Draw(TVec2(0.0f, 0.0f), static_cast<unsigned>(GetHeight()), scale_, alpha_);
    if (began) {
        renderer->End2d();
    }
}

bool TText::OnMouseDown(const TPoint& point) {
    if (graphic_ == nullptr) {
        return false;
    }
    // A press away from links stores an empty name and is not taken, which also clears any link
    // left from an earlier press.
    pressedLink_ = graphic_->GetLinkAt(point.x, point.y);
    return pressedLink_.IsNotEmpty();
}

bool TText::OnMouseUp(const TPoint& point) {
    if (pressedLink_.IsEmpty()) {
        return false;
    }
    // The link is copied and the member cleared first, so every way out below leaves no press
    // pending.
    const TString link = pressedLink_;
    pressedLink_ = TString();
    // Sliding off the link before letting go cancels the command, but the release is still taken
    // because the press was.
    if (graphic_ == nullptr || graphic_->GetLinkAt(point.x, point.y) != link) {
        return true;
    }
    // The search covers only this control's own dialog; outside any dialog the target stays null
    // and the error is logged.
    TModalWindow* modal = GetModalParent();
    TWindow* target = modal != nullptr ? modal->FindNamed(link) : nullptr;
    if (target == nullptr) {
        Log(Format("ERROR: Command window %s not found", link));
    } else if (TButton* button = CastToButton(target)) {
        // The last thing done with this control: no member is touched after the command, whatever
        // it does to the dialog.
        button->RunCommand();
    } else {
        Log(Format("ERROR: Command window %s not a derived class of TButton", link));
    }
    return true;
}

bool TText::OnMouseMove(const TPoint& point) {
    if (graphic_ == nullptr) {
        return false;
    }
    const TVec2 at(static_cast<float>(point.x), static_cast<float>(point.y));
    // The graphic's answer decides both whether the mouse is tracked and whether the move counts
    // as taken; the redraw is asked for either way.
    const bool changed = graphic_->SetHoverPoint(&at);
    InvalidateScreen();
    TrackMouse(changed);
    return changed;
}

bool TText::OnMouseLeave() {
    if (graphic_ != nullptr) {
        graphic_->SetHoverPoint(nullptr);
        InvalidateScreen();
    }
    TrackMouse(false);
    return true;
}

}  // namespace KS50
