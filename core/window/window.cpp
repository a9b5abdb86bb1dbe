#include "core/window/window.h"

#include <algorithm>

#include "core/render/renderer.h"
#include "core/thread/task_list.h"
#include "core/window/modal_window.h"
#include "core/window/window_anim.h"
#include "core/window/window_manager.h"

namespace KS50 {

namespace {

int serialCounter = 0;

void InvalidateScreen() {
    if (TWindowManager* manager = TWindowManager::Get()) {
        manager->Invalidate();
    }
}

}  // namespace

TWindow* CreateWindowFromClassId(TWindowClassId classId) {
    if (classId == nullptr) {
        return nullptr;
    }
    void* made = classId();
    if (made == nullptr || made == reinterpret_cast<void*>(classId)) {
        return nullptr;
    }
    return static_cast<TWindow*>(made);
}

void* TWindow::Create() {
    return new TWindow;
}

TWindow::TWindow() : flags_(kWindowEnabled | kWindowVisible), serial_(serialCounter++) {
    flags_ |= static_cast<std::uint32_t>(serial_) << 24;
}

TWindow::~TWindow() {
    if (anim_ != nullptr) {
        anim_->ForgetWindow();
    }
    InvalidateScreen();
    // Children are deleted, not orphaned: their parent is going away with them.
    while (!children_.empty()) {
        TWindow* child = children_.front();
        children_.pop_front();
        delete child;
    }
    if (TWindowManager* manager = TWindowManager::Get()) {
        manager->OnWindowDestroyed(this);
    }
}

bool TWindow::AdoptChild(TWindow* child, bool notify) {
    if (std::find(children_.begin(), children_.end(), child) == children_.end()) {
        children_.push_front(child);
        child->SetParent(this);
    }
    child->SetSize(child->GetWidth(), child->GetHeight());
    if (notify && !child->OnNewParent()) {
        child->SetParent(nullptr);
        children_.remove(child);
        if (TWindowManager* manager = TWindowManager::Get()) {
            manager->SafeDestroyWindow(child);
        } else {
            delete child;
        }
        return false;
    }
    return true;
}

bool TWindow::OrphanChild(TWindow* child) {
    auto found = std::find(children_.begin(), children_.end(), child);
    if (found != children_.end()) {
        InvalidateScreen();
        child->SetParent(nullptr);
        children_.erase(found);
    }
    return false;
}

TModalWindow* TWindow::GetModalParent() const {
    for (TWindow* window = parent_; window != nullptr; window = window->parent_) {
        if ((window->flags_ & kWindowModal) != 0) {
            return window->IsKindOf(TModalWindow::ClassId()) ? static_cast<TModalWindow*>(window)
                                                             : nullptr;
        }
    }
    return nullptr;
}

TWindowAnim* TWindow::GetAnim() {
    if (anim_ != nullptr) {
        return anim_;
    }
    TModalWindow* modal =
        IsKindOf(TModalWindow::ClassId()) ? static_cast<TModalWindow*>(this) : GetModalParent();
    if (modal == nullptr) {
        return nullptr;
    }
    auto anim = std::make_unique<TWindowAnim>(this);
    anim->Stop();  // not scheduled until StartAnimation
    anim->SetClock(modal->GetClock());
    anim_ = anim.get();
    modal->GetTaskList().Add(std::move(anim));
    return anim_;
}

void TWindow::StartAnimation(int milliseconds, int mode) {
    if (TWindowAnim* anim = GetAnim()) {
        anim->SetInterval(milliseconds, mode);
    }
}

TRect TWindow::GetScreenRect() const {
    if (parent_ == nullptr) {
        return rect_;
    }
    const TRect parent = parent_->GetScreenRect();
    return TRect(parent.left + rect_.left, parent.top + rect_.top,
                 parent.left + rect_.left + rect_.Width(), parent.top + rect_.top + rect_.Height());
}

bool TWindow::DrawTree(int mode) {
    if ((flags_ & kWindowVisible) == 0) {
        return false;
    }
    TRenderer* renderer = TRenderer::Get();
    const TRect screen = GetScreenRect();
    bool pushedViewport = false;
    if (renderer != nullptr) {
        TRect clip;
        clip.Intersect(renderer->GetClipRect(), screen);
        if (clip.left >= clip.right || clip.top >= clip.bottom) {
            return true;
        }
        if (screen.right != 0) {
            renderer->PushViewport(screen);
            pushedViewport = true;
        }
        renderer->PushClipRect(clip);
    }
    Draw();
    for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
        if (((*child)->GetFlags() & kWindowModal) == 0) {
            (*child)->DrawTree(mode);
        }
    }
    PostDraw();
    if (renderer != nullptr) {
        if (pushedViewport) {
            renderer->PopViewport();
        }
        renderer->PopClipRect();
    }
    return true;
}

void TWindow::SetSize(int width, int height) {
    rect_.right = rect_.left + width;
    rect_.bottom = rect_.top + height;
    InvalidateScreen();
}

void TWindow::SetPosition(int left, int top) {
    const int width = GetWidth();
    const int height = GetHeight();
    rect_.left = left;
    rect_.top = top;
    SetSize(width, height);
}

}  // namespace KS50
