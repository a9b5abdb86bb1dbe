// TLayeredWindow: a window whose children are sorted into numbered layers, of which one is
// shown at a time (a window may sit in several). Buttons keep one look per layer. While the
// layer is -1, new children join every layer: the parts shared by all looks.
#pragma once

#include <memory>
#include <vector>

#include "core/window/window.h"

namespace KS50 {

class TLayeredWindow : public TWindow {
public:
    // Not creatable from a description: the id returns its own address.
    static void* ClassIdFunction();
    static TWindowClassId ClassId() { return &TLayeredWindow::ClassIdFunction; }

    explicit TLayeredWindow(int layerCount);
    ~TLayeredWindow() override;

    const char* GetClassName() const override { return "TLayeredWindow"; }
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TWindow::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }

    // A child adopted joins the current layer, or every layer while that is -1.
    bool AdoptChild(TWindow* child, bool notify) override;
    // The child leaves every layer too.
    bool OrphanChild(TWindow* child) override;

    // Shows the windows of layer n (of layer 0 for -1) and hides every other child. A layer
    // outside -1 .. count - 1 is refused with a log line.
    void SetLayer(int layer);
    int GetLayer() const { return currentLayer_; }
    int GetLayerCount() const { return static_cast<int>(layers_.size()); }
    // The windows of a layer, in the order they joined; null for a layer that does not exist.
    const TWindowList* GetLayerWindows(int layer) const;

private:
    int currentLayer_ = 0;
    std::vector<std::unique_ptr<TWindowList>> layers_;  // the windows are not owned
};

}  // namespace KS50
