// TSlider: a value from 0 to 1 set by dragging a knob along a rail. The rail is drawn from
// three pictures (start cap, stretched middle, end cap), the knob is a child picture control
// with a normal and a rollover look. The slider tells its parent of value changes, the end of
// a drag, and clicks on the rail before or after the knob.
#pragma once

#include <memory>
#include <vector>

#include "core/model3d/vertex_set.h"
#include "core/window/window.h"

namespace KS50 {

class TImage;
class TTexture;

// One piece of a slider's rail as it is drawn: its texture and two triangles.
struct TRailPiece {
    std::shared_ptr<TTexture> texture;
    TVertex2d vertices[6];
};

class TSlider : public TWindow {
public:
    static void* Create();
    static TWindowClassId ClassId() { return &TSlider::Create; }

    TSlider();
    ~TSlider() override;

    const char* GetClassName() const override { return "TSlider"; }
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TWindow::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }

    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;
    // The knob taken away by anyone goes on as a knob of the slider's own that no one shows:
    // the slider then takes no input, as one without knob pictures.
    bool OrphanChild(TWindow* child) override;

    float GetValue() const { return value_; }
    // Clamped to 0..1. With a knob the knob moves, and unless `quiet` the parent hears.
    void SetValue(float value, bool quiet);
    void PositionKnob();
    // The knob's and rail's drawing scale (the "scale" attribute); the slider lays out again.
    void SetScale(float scale);
    float GetScale() const { return knobScale_; }
    void SetAlpha(float alpha);
    void SetRailImages(const std::shared_ptr<TTexture>& start,
                       const std::shared_ptr<TTexture>& middle,
                       const std::shared_ptr<TTexture>& end);
    void SetKnobImages(const std::shared_ptr<TTexture>& normal,
                       const std::shared_ptr<TTexture>& rollover);
    // Makes the slider as thick as its thickest part, along its own length.
    void Layout();
    // The rail as Draw sends it: start cap, stretched middle and end cap, each in slider
    // coordinates; a piece without a texture takes no room and is left out.
    const std::vector<TRailPiece>& BuildRail();

    bool IsHorizontal() const { return horizontal_; }
    bool IsDragging() const { return dragging_ != 0; }
    // The knob while it is a child; null before knob images are set.
    TImage* GetKnob() const;

private:
    bool HasKnob() const;
    void MakeSpareKnob();
    void ShowKnobLook(bool rollover);
    void Send(int kind);
    bool InKnob(const TPoint& point) const;
    // Adds one rail piece at `offset` along the rail; returns its length (0 without a
    // texture, which adds nothing).
    int AddRailPiece(std::vector<TRailPiece>& rail, const std::shared_ptr<TTexture>& texture,
                     int offset, bool stretch) const;

    int dragging_ = 0;
    bool initialised_ = false;
    // Owned here until adopted; the window tree owns it afterwards.
    std::unique_ptr<TImage> unadoptedKnob_;
    TImage* knob_;
    std::shared_ptr<TTexture> knobNormal_;
    std::shared_ptr<TTexture> knobRollover_;
    std::shared_ptr<TTexture> railStart_;
    std::shared_ptr<TTexture> railMiddle_;
    std::shared_ptr<TTexture> railEnd_;
    std::vector<TRailPiece> rail_;  // rebuilt in place each frame, its storage kept
    float value_ = 0.0f;
    float knobScale_ = 1.0f;
    float alpha_ = 1.0f;
    int knobOffset_ = 0;
    int thickness_ = 0;
    TPoint grab_;
    bool horizontal_ = false;
};

}  // namespace KS50
