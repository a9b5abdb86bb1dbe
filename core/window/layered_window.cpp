/*
 * Sorts child windows into per-layer lists of plain pointers and switches layers through the
 * children's visible flags. The current layer also decides which lists a new child joins, so it
 * has to be set before that layer's children are adopted. Adopting and orphaning keep the lists in
 * step with the children.
 */
#include "core/window/layered_window.h"

#include <algorithm>

#include "core/debug/log.h"
#include "core/text/format.h"
#include "core/window/window_manager.h"
#include "core/window/window_spider.h"

namespace KS50 {

namespace {

bool Holds(const TWindowList& list, const TWindow* window) {
    return std::find(list.begin(), list.end(), window) != list.end();
}

}  // namespace

void* TLayeredWindow::ClassIdFunction() {
    return reinterpret_cast<void*>(&ClassIdFunction);
}

TLayeredWindow::TLayeredWindow(int layerCount) {
    for (int i = 0; i < layerCount; ++i) {
        layers_.push_back(std::make_unique<TWindowList>());
    }
}

TLayeredWindow::~TLayeredWindow() = default;

bool TLayeredWindow::AdoptChild(TWindow* child, bool notify) {
    if (!TWindow::AdoptChild(child, notify)) {
        return false;
    }
    for (int i = 0; i < GetLayerCount(); ++i) {
        // The Holds test keeps a child at most once per list, which lets OrphanChild stop at the
        // first match.
        if ((currentLayer_ == -1 || currentLayer_ == i) && !Holds(*layers_[i], child)) {
            layers_[i]->PushBack(child);
        }
    }
    return true;
}

bool TLayeredWindow::OrphanChild(TWindow* child) {
    TWindow::OrphanChild(child);
    for (auto& layer : layers_) {
        auto found = std::find(layer->begin(), layer->end(), child);
        if (found != layer->end()) {
            layer->Erase(found);
        }
    }
    return false;
}

void TLayeredWindow::SetLayer(int layer) {
    if (layer < -1 || layer >= GetLayerCount()) {
        Log(Format("TLayeredWindow[%s]: no layer %d of %d", GetName(), layer, GetLayerCount()));
        return;
    }
    if (layer == currentLayer_) {
        return;
    }
    currentLayer_ = layer;
    // Hiding comes before showing, since a window may sit in both the old and the new layer and
    // must end up visible.
    TWindowClearFlags hide(~static_cast<std::uint32_t>(kWindowVisible), false);
    ForEachChild(hide, false);
    const int shown = layer == -1 ? 0 : layer;
    // With no layers at all, -1 still passes the range check and gives shown = 0; this test then
    // keeps layers_[0] from being read.
    if (shown < GetLayerCount()) {
        // A copy: showing a window may make it leave the mouse lists, never this list, but
        // the walk must not depend on that.
        const std::vector<TWindow*> windows(layers_[shown]->begin(), layers_[shown]->end());
        for (TWindow* window : windows) {
            window->SetFlags(window->GetFlags() | kWindowVisible);
        }
    }
    InvalidateScreen();
}

const TWindowList* TLayeredWindow::GetLayerWindows(int layer) const {
    // Here -1 gives null, although SetLayer(-1) shows layer 0.
    return layer >= 0 && layer < GetLayerCount() ? layers_[layer].get() : nullptr;
}

}  // namespace KS50
