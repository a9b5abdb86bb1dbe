/*
 * Draws a rail from up to three textures and moves a child knob along it, turning mouse drags into
 * a value between 0 and 1. Init reads the style, then hands the textures to SetRailImages and
 * SetKnobImages, whose sizes Layout turns into the slider's thickness. Values come in through
 * SetValue, from callers or from a drag in OnMouseMove, and PositionKnob turns them into pixels.
 * The knob pointer stays usable throughout: a spare, parentless knob stands in whenever none is
 * adopted, and HasKnob keeps input and messages off until an adopted knob has a texture.
 */
#include "core/window/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/model3d/effect_2d.h"
#include "core/model3d/vertex_set.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/window/image_control.h"
#include "core/window/message.h"
#include "core/window/window_style.h"

namespace KS50 {

namespace {

constexpr float kRailDepth = 0.1f;

// The two triangles of a rail piece, as corners of its texture.
constexpr float kRailCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};

// An empty name gives null without a lookup, and a null rail texture means the piece is left out.
std::shared_ptr<TTexture> TextureNamed(const TString& name) {
    return name.IsEmpty() ? nullptr : TTexture::Get(name);
}

// Height is the length along the rail because the pictures are stored upright, even for a
// horizontal slider. A missing piece counts as 0.
int Length(const std::shared_ptr<TTexture>& texture) {
    return texture != nullptr ? texture->GetHeight() : 0;
}

// The right and bottom edges are outside: a rectangle from 0 to 10 holds 0 through 9.
bool Inside(const TRect& rect, const TPoint& point) {
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y &&
           point.y < rect.bottom;
}

}  // namespace

void* TSlider::Create() {
    return new TSlider;
}

TSlider::TSlider() {
    MakeSpareKnob();
}

// While the knob is a spare, unadoptedKnob_ owns it and knob_ only points at it. Code that uses
// knob_ without a null check relies on this running in the constructor and again whenever the knob
// is lost.
void TSlider::MakeSpareKnob() {
    unadoptedKnob_ = std::make_unique<TImage>(true);
    knob_ = unadoptedKnob_.get();
    // The knob has no name and is the slider's business alone: no script finds it.
    knob_->SetPartOf(this, TPart::kOwn);
}

// Defined here, where TImage is a complete type, because the unique_ptr to it cannot be destroyed
// with only the header's forward declaration.
TSlider::~TSlider() = default;

// The parent test tells an adopted knob from a spare one, which has no parent.
TImage* TSlider::GetKnob() const {
    return knob_->GetParent() == this ? knob_ : nullptr;
}

// SetKnobImages adopts the knob even when its texture is null, so being a child is not enough to
// take input.
bool TSlider::HasKnob() const {
    return GetKnob() != nullptr && knob_->GetTexture() != nullptr;
}

void TSlider::Init(TWindowStyle& style) {
    TWindow::Init(style);
    // The base class reads the style on every call, but the slider's own attributes are taken only
    // the first time.
    if (initialised_) {
        return;
    }
    initialised_ = true;
    const int width = style.GetInt("w", 0);
    const int height = style.GetInt("h", 0);
    // An "hslider" of 0 or more decides the direction; without it the shape does, so 200 by 20
    // lies horizontally and a square stands vertically.
    horizontal_ =
        style.GetNumber("hslider", -1) >= 0 ? style.GetBool("hslider", false) : width > height;
    const TString railTop = style.GetString("railtop", TString());
    const TString railMiddle = style.GetString("railmid", TString());
    const TString railBottom = style.GetString("railbot", TString());
    const TString knobImage = style.GetString("sliderimage", TString());
    const TString knobRollover = style.GetString("sliderrollimage", TString());
    const TString name = style.GetString("name", TString());
    const float scale = static_cast<float>(style.GetNumber("scale", 1));
    knobOffset_ = style.GetInt("yoffset", 0);
    // No knob has been adopted yet, so this only stores the clamped value; the PositionKnob call
    // at the end applies it.
    SetValue(static_cast<float>(style.GetNumber("value", 0)), true);

    std::shared_ptr<TTexture> normal = TextureNamed(knobImage);
    std::shared_ptr<TTexture> rollover = TextureNamed(knobRollover);
    SetName(name);
    // Must be set before the images, since SetKnobImages and Layout both use the scale.
    knobScale_ = scale;
    SetRailImages(TextureNamed(railTop), TextureNamed(railMiddle), TextureNamed(railBottom));
    SetKnobImages(normal, rollover);
    PositionKnob();
}

void TSlider::SetValue(float value, bool quiet) {
    value_ = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;  // NaN too reads as 0
    if (!HasKnob()) {
        return;
    }
    // The knob moves before the parent hears, so a handler that reads the slider finds the value
    // and the position in step.
    PositionKnob();
    if (!quiet) {
        Send(TMessage::kSliderValChanged);
    }
}

void TSlider::PositionKnob() {
    if (GetKnob() == nullptr) {
        return;
    }
    if (horizontal_) {
        // The knob travels the slider's length less its own. With a slider 200 long, a knob 20
        // long and a value of 0.5, it lands at 180 * 0.5 = 90.
        knob_->SetPosition(
            static_cast<int>(static_cast<float>(GetWidth() - knob_->GetWidth()) * value_),
            knobOffset_);
    } else {
        knob_->SetPosition(
            knobOffset_,
            static_cast<int>(static_cast<float>(GetHeight() - knob_->GetHeight()) * value_));
    }
}

void TSlider::SetScale(float scale) {
    knobScale_ = scale;
    if (knob_ != nullptr && knobNormal_ != nullptr) {
        // The knob takes its new size first, because Layout measures it and PositionKnob works out
        // the travel from it.
        knob_->SetImage(knobNormal_, knobScale_);
    }
    Layout();
    PositionKnob();
}

void TSlider::SetAlpha(float alpha) {
    alpha_ = alpha;
    // The knob draws itself and has to be told; the rail picks up alpha_ when its vertices are
    // next built.
    knob_->SetAlpha(alpha);
}

void TSlider::SetRailImages(const std::shared_ptr<TTexture>& start,
                            const std::shared_ptr<TTexture>& middle,
                            const std::shared_ptr<TTexture>& end) {
    railStart_ = start;
    railMiddle_ = middle;
    railEnd_ = end;
    Layout();
}

void TSlider::SetKnobImages(const std::shared_ptr<TTexture>& normal,
                            const std::shared_ptr<TTexture>& rollover) {
    knobNormal_ = normal;
    knobRollover_ = rollover;
    // The picture goes in before the adoption and before Layout, which needs the knob's size.
    knob_->SetImage(knobNormal_, knobScale_);
    if (knob_->GetParent() == nullptr) {
        // Ownership is let go before the window tree takes the knob, so that it never has two
        // owners.
        TImage* knob = unadoptedKnob_.release();
        if (!AdoptChild(knob, true)) {
            // Refused and condemned: the slider goes on with a knob of its own that no one
            // shows, so that every use of it stays valid.
            MakeSpareKnob();
        }
    }
    Layout();
}

// Only the size across the rail changes. Rail pieces 20 wide at scale 1 and a knob 24 across with
// an offset of -3 give max(20, 3 + 24) = 27.
void TSlider::Layout() {
    int thickness = 0;
    for (const auto* piece : {&railStart_, &railMiddle_, &railEnd_}) {
        if (*piece != nullptr) {
            thickness = std::max(
                thickness, static_cast<int>(knobScale_ * static_cast<float>((*piece)->GetWidth())));
        }
    }
    if (GetKnob() != nullptr) {
        thickness = std::max(thickness, std::abs(knobOffset_) +
                                            (horizontal_ ? knob_->GetHeight() : knob_->GetWidth()));
    }
    thickness_ = thickness;
    if (horizontal_) {
        SetSize(GetWidth(), thickness);
    } else {
        SetSize(thickness, GetHeight());
    }
}

bool TSlider::OrphanChild(TWindow* child) {
    TWindow::OrphanChild(child);
    // Only an adopted knob needs replacing; while unadoptedKnob_ holds one, knob_ is already the
    // spare.
    if (child == knob_ && unadoptedKnob_ == nullptr) {
        dragging_ = 0;  // a drag of a knob gone ends here, untold
        MakeSpareKnob();
    }
    return false;
}

bool TSlider::InKnob(const TPoint& point) const {
    return GetKnob() != nullptr && Inside(knob_->GetRect(), point);
}

void TSlider::ShowKnobLook(bool rollover) {
    // A slider without a rollover picture keeps its knob as it is under the mouse.
    const std::shared_ptr<TTexture>& look =
        rollover && knobRollover_ != nullptr ? knobRollover_ : knobNormal_;
    // The picture is set only when it differs, as this runs on every mouse move.
    if (knob_->GetTexture() != look) {
        knob_->SetImage(look, knobScale_);
    }
}

void TSlider::Send(int kind) {
    if (TWindow* parent = GetParent()) {
        TWindow::SendMessage(parent, std::make_unique<TMessage>(kind, GetName(), parent));
    }
}

bool TSlider::OnMouseDown(const TPoint& point) {
    if (!HasKnob()) {
        return false;
    }
    const TRect& knob = knob_->GetRect();
    if (Inside(knob, point)) {
        // Remembers where in the knob the press fell, so that the knob does not jump to put its
        // edge under the mouse when the drag starts.
        grab_ = TPoint{point.x - knob.left, point.y - knob.top};
        TrackMouse(true);
        dragging_ = 1;
        return true;
    }
    // A click on the rail leaves the value alone; the parent is told the direction and decides
    // what a page is.
    const bool before = horizontal_ ? point.x < knob.left : point.y < knob.top;
    Send(before ? TMessage::kSliderPageUp : TMessage::kSliderPageDown);
    return true;
}

bool TSlider::OnMouseMove(const TPoint& point) {
    // A drag keeps the rollover look and the mouse tracking even when the pointer leaves the knob
    // or the slider.
    ShowKnobLook(InKnob(point) || dragging_ != 0);
    if (Inside(GetLocalRect(), point) || dragging_ != 0) {
        TrackMouse(true);
    } else {
        TrackMouse(false);
        ShowKnobLook(false);
    }
    if (dragging_ == 0) {
        return false;
    }
    // In floats: a knob as long as the rail divides by zero, and the clamp below decides.
    const float u = horizontal_ ? static_cast<float>(point.x - grab_.x) /
                                      static_cast<float>(GetWidth() - knob_->GetWidth())
                                : static_cast<float>(point.y - grab_.y) /
                                      static_cast<float>(GetHeight() - knob_->GetHeight());
    SetValue(std::isnan(u) ? 1.0f : std::clamp(u, 0.0f, 1.0f), false);
    return true;
}

bool TSlider::OnMouseUp(const TPoint& point) {
    if (dragging_ == 0) {
        return false;
    }
    // The drag ends before the message goes out, so the parent already sees IsDragging as false.
    dragging_ = 0;
    ShowKnobLook(InKnob(point));
    if (!Inside(GetLocalRect(), point)) {
        TrackMouse(false);
        ShowKnobLook(false);
    }
    Send(TMessage::kSliderMouseUp);
    grab_ = TPoint{};
    return true;
}

bool TSlider::OnMouseLeave() {
    // Leaving during a drag changes nothing; OnMouseUp settles the look and the tracking
    // afterwards.
    if (dragging_ != 0) {
        return true;
    }
    ShowKnobLook(false);
    TrackMouse(false);
    return true;
}

void TSlider::Draw() {
    TRenderer* renderer = TRenderer::Get();
    if (renderer == nullptr) {
        return;
    }
    // 2D mode is ended below only if it was begun here, so a caller that is already drawing in 2D
    // stays in it.
    const bool began = !renderer->IsIn2d() && renderer->Begin2d();
    std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect();
    if (effect != nullptr) {
        effect->SetBlendMode(0);
        effect->SetCullMode(1);
        BuildRail();
        for (TRailPiece& piece : rail_) {
            effect->SetTexture(piece.texture);
            TVertexSet set(piece.vertices, 6);
            renderer->DrawVertices(kPrimTriangleList, &set);
        }
        // Unbinds the last piece's texture so that it does not carry over into later drawing with
        // the shared effect.
        effect->SetTexture(nullptr);
    }
    if (began) {
        renderer->End2d();
    }
}

// Each piece starts where the one before ends. On a rail 200 long with two caps of 16, the middle
// covers 16 to 184 and the end cap starts at 184.
const std::vector<TRailPiece>& TSlider::BuildRail() {
    rail_.clear();
    const int start = AddRailPiece(rail_, railStart_, 0, false);
    const int middle = AddRailPiece(rail_, railMiddle_, start, true);
    AddRailPiece(rail_, railEnd_, start + middle, false);
    return rail_;
}

int TSlider::AddRailPiece(std::vector<TRailPiece>& rail, const std::shared_ptr<TTexture>& texture,
                          int offset, bool stretch) const {
    if (texture == nullptr) {
        return 0;
    }
    const int tw = texture->GetWidth();
    const int th = texture->GetHeight();
    const int length = horizontal_ ? GetWidth() : GetHeight();
    // Across the rail the piece is centred by its texture width; along the rail it begins at the
    // offset.
    const int originX = horizontal_ ? offset : (GetWidth() - tw) / 2;
    const int originY = horizontal_ ? (GetHeight() - tw) / 2 : offset;
    // The middle fills what the caps leave, and a missing cap leaves its room to the middle.
    const float along = stretch ? static_cast<float>(length - Length(railStart_) - Length(railEnd_))
                                : static_cast<float>(th);
    // White leaves the texture's colours as they are; only the opacity varies, so an alpha of 0.5
    // becomes 127.
    const TColor32 colour(255, 255, 255, static_cast<unsigned>(static_cast<int>(alpha_ * 255.0f)));
    TRailPiece& piece = rail.emplace_back();
    piece.texture = texture;
    for (int i = 0; i < 6; ++i) {
        const float u = kRailCorners[i][0];
        const float v = kRailCorners[i][1];
        TVertex2d& vertex = piece.vertices[i];
        // The pictures stand upright along a vertical rail; a horizontal rail lays them on
        // their side, their width across the rail.
        if (horizontal_) {
            vertex.x = static_cast<float>(originX) + v * along;
            vertex.y = static_cast<float>(originY) + u * static_cast<float>(tw);
        } else {
            vertex.x = static_cast<float>(originX) + u * static_cast<float>(tw);
            vertex.y = static_cast<float>(originY) + v * along;
        }
        vertex.z = kRailDepth;
        vertex.color = colour;
        vertex.u = u;
        vertex.v = v;
    }
    return static_cast<int>(along);
}

}  // namespace KS50
