/*
 * Keeps a tree of windows in which a parent deletes its remaining children, and runs drawing, hit
 * tests, input, messages, layout and animation over that tree. The order of children_ is shared by
 * drawing and hit tests: the front of the list is the top, so drawing walks it backwards and hit
 * tests walk it forwards. Mouse events go down to the deepest window under the point, and when
 * unhandled pass to what lies beneath and then to the parents; keys and messages only climb.
 * Layout runs in two passes, Init before the children and PostChildrenInit after them, and the
 * second fills in what the first left at zero. The nearest modal window above holds the state
 * shared by its windows: mouse tracking, the covering child, the focus child and the task list
 * that owns their animations.
 */
#include "core/window/window.h"

#include <algorithm>
#include <vector>

#include "core/debug/log.h"
#include "core/input/event.h"
#include "core/render/renderer.h"
#include "core/text/format.h"
#include "core/thread/task_list.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window_anim.h"
#include "core/window/window_manager.h"
#include "core/window/window_spider.h"
#include "core/window/window_style.h"

namespace KS50 {

namespace {

// Counts up for each window constructed and never goes back when one is destroyed, so serials are
// not reused. It is a plain int without a lock.
int serialCounter = 0;

// Both bits must be set, hence the comparison with the whole mask: a test for non-zero would
// accept a window that is visible but disabled.
bool EnabledAndVisible(std::uint32_t flags) {
    return (flags & (kWindowEnabled | kWindowVisible)) == (kWindowEnabled | kWindowVisible);
}

// The right and bottom edges lie outside: a rectangle from 0 to 10 holds 9 but not 10, so two
// windows that share an edge never both claim a point.
bool Contains(const TRect& rect, const TPoint& point) {
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y &&
           point.y < rect.bottom;
}

// Equal edges count as contained, so a window of exactly the same rectangle covers the outer one.
bool Contains(const TRect& outer, const TRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The modal window a window reaches through the class test: a modal window being destroyed
// has already lost its lists and answers as a plain window.
TModalWindow* AsModal(TWindow* window) {
    // The class test comes before the static_cast because the kWindowModal flag alone does not
    // prove the type; callers that go by the flag must still expect null here.
    return window != nullptr && window->IsKindOf(TModalWindow::ClassId())
               ? static_cast<TModalWindow*>(window)
               : nullptr;
}

}  // namespace

// While set, the next character event is consumed as handled by whichever window receives it, and
// the flag is cleared; see HandleEvent.
bool TWindow::swallowNextChar_ = false;

// A class id is the address of the class's Create function, so making a window means calling its
// id. Null is returned for a null id, for a function that made nothing, and for one that returned
// its own address.
TWindow* CreateWindowFromClassId(TWindowClassId classId) {
    if (classId == nullptr) {
        return nullptr;
    }
    void* made = classId();
    if (made == nullptr || made == reinterpret_cast<void*>(classId)) {
        return nullptr;
    }
    // The void pointer must have been made from a TWindow*, as TVideoWindow::Create does with its
    // cast; a pointer of another type passed through void* would not be adjusted here.
    return static_cast<TWindow*>(made);
}

void* TWindow::Create() {
    return new TWindow;
}

TWindow::TWindow()
    : children_(std::make_unique<TWindowList>()),
      flags_(kWindowEnabled | kWindowVisible),
      serial_(serialCounter++) {
    // The low eight bits of the serial go into the top byte of the flags: serial 5 gives
    // 0x05000000, and serial 256 gives 0 there again. The full number stays in serial_.
    flags_ |= static_cast<std::uint32_t>(serial_) << 24;
}

// The animation task may outlive the window, since the modal window's task list owns it, so it
// must drop its pointer first. The covering entry is withdrawn while parent_ still leads to the
// modal window.
TWindow::~TWindow() {
    if (anim_ != nullptr) {
        anim_->ForgetWindow();
    }
    InvalidateScreen();
    if (TModalWindow* modal = GetModalParent()) {
        modal->SetCoverChild(this, false);
    }
    // Children are deleted, not orphaned: their parent is going away with them.
    while (!children_->IsEmpty()) {
        // The child leaves the list before it is deleted, so whatever its destructor sets off
        // never finds a dying window among the children.
        TWindow* child = *children_->begin();
        children_->Erase(children_->begin());
        delete child;
    }
    if (TWindowManager* manager = TWindowManager::Get()) {
        manager->OnWindowDestroyed(this);
    }
}

TWindow* TWindow::SetParent(TWindow* parent) {
    TWindow* previous = parent_;
    parent_ = parent;
    return previous;
}

// Puts the child at the front, on top of its siblings; one that is already listed keeps its place.
// On false the child has refused its new parent and has been destroyed or handed over for
// destruction, so the caller must not use it again.
bool TWindow::AdoptChild(TWindow* child, bool notify) {
    if (std::find(children_->begin(), children_->end(), child) == children_->end()) {
        children_->PushFront(child);
        child->SetParent(this);
    }
    // The size does not change, but the call repeats the redraw request and the covering report
    // now that the child has a parent to report to.
    child->SetSize(child->GetWidth(), child->GetHeight());
    if (notify && !child->OnNewParent()) {
        child->SetParent(nullptr);
        // Looked up again rather than assumed to be at the front, because OnNewParent may have
        // reordered or removed children.
        auto found = std::find(children_->begin(), children_->end(), child);
        if (found != children_->end()) {
            children_->Erase(found);
        }
        if (TWindowManager* manager = TWindowManager::Get()) {
            manager->SafeDestroyWindow(child);
        } else {
            delete child;
        }
        return false;
    }
    return true;
}

// Detaches without deleting, so the child is left to the caller. A window that is not a child of
// this one is left alone.
bool TWindow::OrphanChild(TWindow* child) {
    auto found = std::find(children_->begin(), children_->end(), child);
    if (found != children_->end()) {
        InvalidateScreen();
        // This must come before SetParent(nullptr): the modal window is found through the child's
        // parent_, and its mouse and covering entries would otherwise keep pointing at the
        // detached child.
        if (TModalWindow* modal = child->GetModalParent()) {
            modal->RemoveMouseWindow(child);
            modal->SetCoverChild(child, false);
        }
        child->SetParent(nullptr);
        children_->Erase(found);
    }
    return false;
}

void TWindow::TrackMouse(bool track) {
    TModalWindow* modal = GetModalParent();
    if (modal == nullptr) {
        return;
    }
    if (track) {
        modal->AddMouseWindow(this);
    } else {
        modal->RemoveMouseWindow(this);
    }
}

// Without a manager or a handler the hover counts as unhandled, and HandleEvent passes it on.
bool TWindow::OnMouseHover(const TPoint& point) {
    TWindowManager* manager = TWindowManager::Get();
    TWindowHoverHandler* handler = manager != nullptr ? manager->GetHoverHandler() : nullptr;
    return handler != nullptr && handler->OnHover(this, point);
}

// Changes only the bits in kChangeableFlags and logs attempts on the others. Losing the active
// state also sends the mouse-leave notices to the children and to this window, so code that hides
// or disables a window needs no extra step for them.
void TWindow::SetFlags(std::uint32_t flags) {
    const std::uint32_t old = flags_;
    const bool wasActive = IsActive();
    const std::uint32_t fixed = (old ^ flags) & ~kChangeableFlags;
    if (fixed != 0) {
        Log(
            Format("Warning: SetFlags[%p:%s] will ignore your attempt to change these "
                   "unchangeable flags: %08x",
                   static_cast<const void*>(this), name_, fixed));
    }
    // A masked merge: bits inside the mask come from the request, the others stay. With flags
    // 1100, request 0011 and mask 0110 the result is 1010.
    flags_ ^= (flags_ ^ flags) & kChangeableFlags;
    if (flags_ != old) {
        OnFlagsChanged();
        if (((flags_ ^ old) & kWindowVisible) != 0) {
            InvalidateScreen();
        }
    }
    // Asked only after OnFlagsChanged, since that hook may have moved the window in the tree.
    if (GetModalParent() == nullptr) {
        return;
    }
    ReportCovering();
    if (wasActive && !IsActive()) {
        TModalWindow* modal = GetModalParent();
        if (modal == nullptr) {
            TWindowManager* manager = TWindowManager::Get();
            modal = manager != nullptr ? manager->GetTopModal() : nullptr;
        }
        if (modal == nullptr) {
            return;
        }
        TLeaveSpider leave(modal);
        ForEachChild(leave, false);
        if (modal->HasMouseWindow(this)) {
            OnMouseLeave();
        }
    }
}

// Active means that the window and every parent up to its nearest modal window are enabled and
// visible. A chain that ends without a modal window is inactive, however its flags stand;
// TakesInput differs in just this.
bool TWindow::IsActive() const {
    for (const TWindow* window = this; window != nullptr; window = window->parent_) {
        if ((window->flags_ & kWindowModal) != 0 || !EnabledAndVisible(window->flags_)) {
            return EnabledAndVisible(window->flags_);
        }
    }
    return false;
}

// Like IsActive, but a window without a parent also ends the chain, so trees outside a modal
// window can be hit by the mouse.
bool TWindow::TakesInput() const {
    for (const TWindow* window = this; window != nullptr; window = window->parent_) {
        const bool last = (window->flags_ & kWindowModal) != 0 || window->parent_ == nullptr;
        if (last || !EnabledAndVisible(window->flags_)) {
            return EnabledAndVisible(window->flags_);
        }
    }
    return false;
}

// Starts at the parent, so a modal window gets the one above itself; GetOwnModal is the variant
// that includes the window. The search ends at the first flagged window, even if the class test
// then yields null.
TModalWindow* TWindow::GetModalParent() const {
    for (TWindow* window = parent_; window != nullptr; window = window->parent_) {
        if ((window->flags_ & kWindowModal) != 0) {
            return AsModal(window);
        }
    }
    return nullptr;
}

TModalWindow* TWindow::GetOwnModal() {
    TModalWindow* self = AsModal(this);
    return self != nullptr ? self : GetModalParent();
}

// Uses the visible rectangle, so a large window cut off by its parents does not count as covering
// the modal window.
bool TWindow::Covers(const TModalWindow& modal) const {
    return (flags_ & kWindowOpaque) != 0 && Contains(GetVisibleScreenRect(), modal.GetScreenRect());
}

void TWindow::ReportCovering() {
    if (TModalWindow* modal = GetModalParent()) {
        // Reports false as well as true, which withdraws an earlier claim once the window no
        // longer covers.
        modal->SetCoverChild(this, Covers(*modal));
    }
}

void TWindow::ForEachChild(TWindowSpider& spider, bool reverse) {
    // A small copy: spiders may orphan any child, and the list may change under the walk.
    std::vector<TWindow*> snapshot(children_->begin(), children_->end());
    if (reverse) {
        std::reverse(snapshot.begin(), snapshot.end());
    }
    for (TWindow* child : snapshot) {
        // An earlier visit may have given this child another parent or none; it is then no longer
        // part of this walk.
        if (child->parent_ != this) {
            continue;
        }
        if (!spider.Visit(child)) {
            return;
        }
    }
}

void TWindow::DeleteChildren() {
    ChildrenDelete spider(this, TWindowManager::Get());
    ForEachChild(spider, false);
}

// The search includes this window itself. Depth 0 looks at it alone, depth 1 adds its direct
// children, and a negative depth never counts down to 0, so it searches the whole subtree. An
// empty name finds nothing rather than the first unnamed window.
TWindow* TWindow::FindChild(const TString& name, int depth) {
    return name.IsEmpty() ? nullptr : FindFrom(name, depth, false);
}

TWindow* TWindow::FindNamed(const TString& name) {
    return name.IsEmpty() ? nullptr : FindFrom(name, -1, true);
}

// Goes depth first from the front of each list, so among duplicate names the first branch wins,
// even over a shallower match in a later one.
TWindow* TWindow::FindFrom(const TString& name, int depth, bool skipOwnParts) {
    if (skipOwnParts && partKind_ == TPart::kOwn) {
        return nullptr;
    }
    if (name_ == name) {
        return this;
    }
    if (depth == 0) {
        return nullptr;
    }
    for (TWindow* child : *children_) {
        // A notice kept on top stands on the window beneath it as a child, yet no script
        // searching from outside it means its windows: only its own buttons close it.
        const TModalWindow* modal = skipOwnParts ? AsModal(child) : nullptr;
        if (modal != nullptr && modal->IsKeptOnTop()) {
            continue;
        }
        if (TWindow* found = child->FindFrom(name, depth - 1, skipOwnParts)) {
            return found;
        }
    }
    return nullptr;
}

void TWindow::SetPartOf(TWindow* control, TPart kind) {
    partOf_ = control;
    partKind_ = kind;
}

// Looks in this window and everything below it for a part whose control stands above this window,
// and returns that control. Links to controls inside the subtree do not count. Null means that no
// such part was found.
TWindow* TWindow::OuterPartOwner() const {
    std::vector<const TWindow*> above;
    for (const TWindow* at = parent_; at != nullptr; at = at->parent_) {
        above.push_back(at);
    }
    std::vector<const TWindow*> pending{this};
    while (!pending.empty()) {
        const TWindow* window = pending.back();
        pending.pop_back();
        // A control below this window goes with it, and so do its parts.
        if (window->partOf_ != nullptr &&
            std::find(above.begin(), above.end(), window->partOf_) != above.end()) {
            return window->partOf_;
        }
        pending.insert(pending.end(), window->children_->begin(), window->children_->end());
    }
    return nullptr;
}

// The point is in this window's own coordinates, as the children's rectangles are. The first hit
// from the front is the topmost one; returning this means that no child was hit, so callers
// compare the result with the parent.
TWindow* TWindow::ChildAtFrom(TWindowList::Node from, const TPoint& point) {
    for (auto child = from; child != children_->end(); ++child) {
        if (Contains((*child)->rect_, point) && (*child)->TakesInput()) {
            return *child;
        }
    }
    return this;
}

TWindow* TWindow::ChildAt(const TPoint& point) {
    return ChildAtFrom(children_->begin(), point);
}

void TWindow::ReportPendingInit() {
    if ((flags_ & kWindowInitPending) != 0) {
        Log(
            Format("ERROR: %s[%s][%p] being used before TWindow::Init() was called in the base "
                   "class. Are you forgetting to call the base class?",
                   GetClassName(), name_, static_cast<const void*>(this)));
        SetFlags(flags_ & ~kWindowInitPending);
    }
    if ((flags_ & kWindowPostInitPending) != 0) {
        Log(
            Format("ERROR: %s[%s][%p] being used before TWindow::PostChildrenInit() was called "
                   "in the base class. Are you forgetting to call the base class?",
                   GetClassName(), name_, static_cast<const void*>(this)));
        SetFlags(flags_ & ~kWindowPostInitPending);
    }
}

// The point is in this window's coordinates, except at depth 0, where it is tested against rect_
// and so must be in the parent's. With depth 2 the walk enters a child, counts down to 1 and
// returns that child's hit child; a negative depth goes to the deepest window.
TWindow* TWindow::FindWindowAt(const TPoint& point, int depth) {
    TWindow* window = this;
    TPoint at = point;
    // A loop, not recursion: the walk down is the hottest path of mouse input.
    for (;;) {
        if ((window->flags_ & (kWindowInitPending | kWindowPostInitPending)) != 0) {
            window->ReportPendingInit();
        }
        if (depth == 0) {
            return Contains(window->rect_, at) ? window : nullptr;
        }
        TWindow* child = window->ChildAt(at);
        if (child == window) {
            return window;
        }
        child->FromParent(at);
        // The child holds the point already: a last level reached here is that child, and
        // the point in its own coordinates must not be tested against its parent's.
        if (depth == 1) {
            return child;
        }
        window = child;
        if (depth > 0) {
            --depth;
        }
    }
}

// Moves the window among its siblings: 0 to the bottom, 1 to the top, 2 one step up, 3 one step
// down, any other mode directly above the reference. In the list A B C, moving B gives B A C with
// mode 2 and A C B with mode 3.
void TWindow::Reorder(int mode, TWindow* reference) {
    if (parent_ == nullptr) {
        return;
    }
    TWindowList& siblings = *parent_->children_;
    auto self = std::find(siblings.begin(), siblings.end(), this);
    if (self == siblings.end()) {
        return;
    }
    switch (mode) {
        case 0:
            siblings.Splice(siblings.end(), siblings, self);
            break;
        case 1:
            siblings.SpliceFront(siblings, self);
            break;
        case 2:
            if (self == siblings.begin()) {
                return;
            }
            siblings.Splice(std::prev(self), siblings, self);
            break;
        case 3: {
            auto next = std::next(self);
            if (next == siblings.end()) {
                return;
            }
            // Moving the next sibling in front of this window is the same as moving this window
            // one step back.
            siblings.Splice(self, siblings, next);
            break;
        }
        default: {
            // A null reference, the window itself or a window that is no sibling all give the end
            // of the list, which is the bottom.
            auto at = reference != nullptr && reference != this
                          ? std::find(siblings.begin(), siblings.end(), reference)
                          : siblings.end();
            siblings.Splice(at, siblings, self);
            if (at == siblings.end()) {
                return;
            }
            break;
        }
    }
    InvalidateScreen();
}

// False means only that the window is hidden; one clipped away entirely returns true although
// nothing was drawn. Draw runs beneath the children and PostDraw on top of them.
bool TWindow::DrawTree(int mode) {
    if ((flags_ & kWindowVisible) == 0) {
        return false;
    }
    TRenderer* renderer = TRenderer::Get();
    const TRect screen = GetScreenRect();
    bool pushedViewport = false;
    if (renderer != nullptr) {
        TRect clip;
        // Intersected with the clip already in force, so a child can never draw outside its
        // parents. An empty result skips the whole subtree before anything is pushed, which keeps
        // the pushes and pops paired.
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
    // Walks from the back of the list, so the front child is drawn last and ends on top. Modal
    // children are left out of this walk.
    for (auto child = children_->rbegin(); child != children_->rend(); ++child) {
        if (((*child)->flags_ & kWindowModal) == 0) {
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

// Gives the event to this window and passes it on until something handles it. Coordinates are
// those of the receiving window, so they are converted at each step. A modal window or one without
// a parent ends the route.
bool TWindow::HandleEvent(const TEvent& event, bool focusHandled) {
    const TPoint point{event.x, event.y};
    bool handled = false;
    switch (event.kind) {
        case kEventLeftButtonDown:
            handled = OnMouseDown(point);
            break;
        case kEventMouseButton:
            handled = OnMouseButton(point, event.detail);
            break;
        case kEventLeftButtonUp:
            handled = OnMouseUp(point);
            break;
        case kEventMouseMove:
            handled = OnMouseMove(point);
            break;
        case kEventMouseHover:
            handled = OnMouseHover(point);
            break;
        case kEventKeyDown:
            // The cast makes key codes signed: a detail of 200 arrives as -56, and handlers must
            // compare with such values.
            handled = OnKeyDown(static_cast<std::int8_t>(event.detail), event.modifiers);
            break;
        case kEventKeyUp:
            handled = OnKeyUp(static_cast<std::int8_t>(event.detail));
            break;
        case kEventChar:
            if (swallowNextChar_) {
                swallowNextChar_ = false;
                return true;
            }
            handled = OnChar(TString(static_cast<TCodePoint>(event.detail)));
            break;
        default:
            break;
    }
    // Runs even when OnMouseDown handled the click. The focus goes to the nearest focusable and
    // active window from here upwards, and a successful change uses up the event. Callers pass
    // focusHandled to prevent this.
    if (event.kind == kEventLeftButtonDown && !focusHandled) {
        TWindow* focusable = this;
        while (focusable != nullptr &&
               !((focusable->flags_ & kWindowFocusable) != 0 && focusable->IsActive())) {
            focusable = focusable->parent_;
        }
        TWindowManager* manager = TWindowManager::Get();
        if (focusable != nullptr && manager != nullptr && focusable != manager->GetFocus() &&
            manager->SetFocus(focusable)) {
            return true;
        }
    }
    if (handled) {
        return true;
    }
    if ((flags_ & kWindowModal) != 0 || parent_ == nullptr) {
        return false;
    }
    TEvent copy = event;
    const bool mouse = IsMouseEvent(event.kind);
    TPoint inParent = point;
    if (mouse) {
        ToParent(inParent);
        copy.x = inParent.x;
        copy.y = inParent.y;
    }
    // Only a mouse event's point says what lies beneath; keys go straight up to the parents.
    if (mouse) {
        // The search starts after this window in the list, so only siblings beneath it are tried.
        // Each pass moves further back or up the tree, so the route comes to an end.
        TWindowList& siblings = *parent_->children_;
        auto self = std::find(siblings.begin(), siblings.end(), this);
        if (self != siblings.end()) {
            TWindow* beneath = parent_->ChildAtFrom(std::next(self), inParent);
            if (beneath != parent_) {
                TPoint screen = inParent;
                parent_->ClientToScreen(screen);
                TPoint at = screen;
                beneath->ScreenToClient(at);
                TWindow* target = beneath->FindWindowAt(at, -1);
                // FindWindowAt returns only the window, not the converted point, so the target's
                // coordinates are worked out afresh from the screen point.
                TPoint inTarget = screen;
                target->ScreenToClient(inTarget);
                copy.x = inTarget.x;
                copy.y = inTarget.y;
                return target->HandleEvent(copy, focusHandled);
            }
        }
    }
    return parent_->HandleEvent(copy, focusHandled);
}

// Takes ownership: handlers get a bare pointer valid for the call, and the message dies on return
// unless the manager takes it. It climbs from the window to the first modal window, whose focus
// child is asked next, and then goes to the script handler. With no modal window in the chain it
// ends unanswered.
void TWindow::SendMessage(TWindow* window, std::unique_ptr<TMessage> message) {
    for (TWindow* at = window; at != nullptr; at = at->parent_) {
        if (at->OnMessage(message.get())) {
            return;
        }
        TModalWindow* modal = (at->flags_ & kWindowModal) != 0 ? AsModal(at) : nullptr;
        if (modal != nullptr) {
            TWindow* focused = modal->GetFocusChild();
            if (focused != nullptr && focused->OnMessage(OfferedMessage(message.get()))) {
                return;
            }
            if (TWindowManager* manager = TWindowManager::Get()) {
                manager->OnScriptMessage(std::move(message), nullptr);
            }
            return;
        }
    }
}

void TWindow::Init(TWindowStyle& style) {
    SetFlags(flags_ & ~kWindowInitPending);
    SetName(style.GetString("name", TString()));
    ApplyLayout(style, false);
}

void TWindow::PostChildrenInit(TWindowStyle& style) {
    if ((flags_ & kWindowPostInitPending) == 0) {
        Log(Format("TWindow[%p:%s:%s]::PostChildrenInit()", static_cast<const void*>(this),
                   GetClassName(), name_));
    }
    SetFlags(flags_ & ~kWindowPostInitPending);
    // Fitting must come before the layout, which needs the final size to centre the window or
    // align its far edge.
    if (style.GetBool("fit", false)) {
        FitToChildren();
    }
    ApplyLayout(style, true);
}

void TWindow::ApplyLayout(TWindowStyle& style, bool afterChildren) {
    LayoutAxis(style, afterChildren, true);
    LayoutAxis(style, afterChildren, false);
}

// One body serves both axes through a member pointer to the measuring method. It only fills in a
// position or size that is still 0, so the second pass does not move what the first has placed.
void TWindow::LayoutAxis(TWindowStyle& style, bool afterChildren, bool horizontal) {
    int (TWindow::*measure)() const = horizontal ? &TWindow::GetWidth : &TWindow::GetHeight;
    const int centreBit = horizontal ? kHAlignCenter : kVAlignCenter;
    const int farBit = horizontal ? kHAlignRight : kVAlignBottom;
    int position = style.GetInt(horizontal ? "x" : "y", 0);
    int size = style.GetInt(horizontal ? "w" : "h", (this->*measure)());
    int align = style.GetInt("align", -1);
    // -1 stands for a missing entry; used as a mask it would have every alignment bit set.
    if (align == -1) {
        align = 0;
    }
    const bool anchored = (align & (centreBit | farBit)) != 0;
    const bool needsParent =
        size < 0 || size >= kLayoutFarFrom || position >= kLayoutCentreFrom || anchored;
    // A parent of size 0 has nothing to measure against, so the values stay unset instead of being
    // resolved against 0.
    if (parent_ != nullptr && needsParent && (parent_->*measure)() == 0) {
        return;
    }
    // Such windows wait for the second pass, after their children gave them a size.
    if (!afterChildren && size == 0 && (anchored || position >= kLayoutCentreFrom)) {
        return;
    }
    ResolveAxis(position, size, measure, (align & centreBit) != 0, (align & farBit) != 0);
    if (horizontal) {
        if (rect_.left == 0) {
            SetPosition(position, rect_.top);
        }
        if (GetWidth() == 0) {
            SetSize(size, GetHeight());
        }
    } else {
        if (rect_.top == 0) {
            SetPosition(rect_.left, position);
        }
        if (GetHeight() == 0) {
            SetSize(GetWidth(), size);
        }
    }
}

namespace {

// Positions and sizes are held within this in layout: some millions of pixels, far past
// every layout code and screen.
constexpr int kLayoutBound = 1 << 20;

// The position for a window of `size`, by the position's layout code.
int ResolvePosition(int position, int size, int extent) {
    // Codes are offsets from a base: kLayoutFar - 10 in a parent of 640 gives 630, and
    // kLayoutCentre + 5 with a size of 200 gives 220 + 5 = 225.
    if (position >= kLayoutFarFrom) {
        return position + extent - kLayoutFar;
    }
    if (position >= kLayoutCentreFrom) {
        return (extent - size) / 2 + position - kLayoutCentre;
    }
    return position;
}

// A stretching size resolved together with its position.
void ResolveStretch(int& position, int& size, int extent) {
    const int stretch = size - kLayoutFar;
    // The new position is needed for the size: kLayoutFar - 100 in a parent of 640 becomes 540,
    // and with a stretch of 0 the size is 100, up to the far edge.
    if (position >= kLayoutFarFrom) {
        position = position + extent - kLayoutFar;
        size = stretch + extent - position;
    } else if (position >= kLayoutCentreFrom) {
        // The offset shifts the window's centre while one edge stays put. In a parent of 640 with
        // a stretch of 0, offset 10 gives 20 to 640, centred on 330, and offset -10 gives 0 to
        // 620, centred on 310.
        const int offset = position - kLayoutCentre;
        if (offset >= 0) {
            position = 2 * offset - stretch / 2;
            size = stretch - 2 * offset + extent;
        } else {
            position = -(stretch / 2);
            size = stretch + 2 * offset + extent;
        }
    } else {
        // The stretch is added to the space after the position: position 20 and stretch -30 in a
        // parent of 640 give a size of 590, ending 30 short of the edge.
        size = stretch + extent - position;
    }
}

}  // namespace

void TWindow::ResolveAxis(int& position, int& size, int (TWindow::*measure)() const,
                          bool centreAnchor, bool farAnchor) const {
    // Descriptions are data: values far beyond any layout code would overflow the sums here
    // and in the screen rectangles of the window's children.
    position = std::clamp(position, -kLayoutBound, kLayoutBound);
    size = std::clamp(size, -kLayoutBound, kLayoutBound);
    // The anchor says which point of the window the position names. With a size of 100, position
    // 300 becomes 250 for a centre anchor and 200 for a far one. A centre code is left out, as
    // ResolvePosition allows for the size there itself.
    if (position < kLayoutCentreFrom || position >= kLayoutFarFrom) {
        if (centreAnchor) {
            if (size == 0) {
                return;
            }
            position -= size / 2;
        } else if (farAnchor) {
            if (size == 0) {
                return;
            }
            position -= size;
        }
    }
    if (parent_ == nullptr) {
        return;
    }
    const int extent = (parent_->*measure)();
    if (size >= kLayoutFarFrom) {
        if (position >= kLayoutCentreFrom) {
            ResolveStretch(position, size, extent);
        } else {
            size = size - kLayoutFar + extent - position;
        }
        return;
    }
    if (size < 0) {
        // A negative size extends backwards from the position: position 300 with size -100 becomes
        // 200 with size 100.
        size = -size;
        if (size >= kLayoutFarFrom) {
            if (position >= kLayoutCentreFrom) {
                ResolveStretch(position, size, extent);
            } else {
                size = position;
                position = kLayoutFar - position;
            }
        } else {
            position = ResolvePosition(position, size, extent) - size;
        }
        return;
    }
    position = ResolvePosition(position, size, extent);
}

// Made on first use. The modal window's task list owns the animation and anim_ only points at it,
// so the pointer is taken before the move. Without a modal window the result is null, and
// StartAnimation then does nothing.
TWindowAnim* TWindow::GetAnim() {
    if (anim_ != nullptr) {
        return anim_;
    }
    TModalWindow* modal = GetOwnModal();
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

// Both links are cut, so the task no longer refers to the window and a later StartAnimation makes
// a new one.
void TWindow::ReleaseAnim() {
    if (anim_ != nullptr) {
        anim_->ForgetWindow();
        anim_ = nullptr;
    }
}

// Each rectangle is relative to its parent, so the offsets add up: a child at 10, 20 in a parent
// at screen position 100, 50 starts at 110, 70. A window without a parent is already in screen
// coordinates.
TRect TWindow::GetScreenRect() const {
    if (parent_ == nullptr) {
        return rect_;
    }
    const TRect parent = parent_->GetScreenRect();
    return TRect(parent.left + rect_.left, parent.top + rect_.top,
                 parent.left + rect_.left + rect_.Width(), parent.top + rect_.top + rect_.Height());
}

TRect TWindow::GetVisibleScreenRect() const {
    TRect visible = GetScreenRect();
    if (IsKindOf(TScreen::ClassId())) {
        return visible;
    }
    const TWindow* clipping = parent_;
    // A modal window is clipped by the root window and not by its parent, so it may reach beyond
    // the window it stands on.
    if (parent_ == nullptr || IsKindOf(TModalWindow::ClassId())) {
        TWindowManager* manager = TWindowManager::Get();
        clipping = manager != nullptr ? manager->GetRootWindow() : nullptr;
    }
    // The root window may itself have no parent and would then be clipped by itself, recursing
    // without end.
    if (clipping != nullptr && clipping != this) {
        visible.Intersect(visible, clipping->GetVisibleScreenRect());
    }
    visible.left = std::max(visible.left, 0);
    visible.top = std::max(visible.top, 0);
    return visible;
}

void TWindow::ClientToScreen(TPoint& point) const {
    const TRect screen = GetScreenRect();
    point.x += screen.left;
    point.y += screen.top;
}

void TWindow::ScreenToClient(TPoint& point) const {
    const TRect screen = GetScreenRect();
    point.x -= screen.left;
    point.y -= screen.top;
}

void TWindow::ToParent(TPoint& point) const {
    point.x += rect_.left;
    point.y += rect_.top;
}

void TWindow::FromParent(TPoint& point) const {
    point.x -= rect_.left;
    point.y -= rect_.top;
}

void TWindow::SetSize(int width, int height) {
    rect_.right = rect_.left + width;
    rect_.bottom = rect_.top + height;
    InvalidateScreen();
    ReportCovering();
}

void TWindow::SetPosition(int left, int top) {
    // Both are read before rect_ changes, because they are worked out from its edges.
    const int width = GetWidth();
    const int height = GetHeight();
    rect_.left = left;
    rect_.top = top;
    rect_.right = left + width;
    rect_.bottom = top + height;
    InvalidateScreen();
}

void TWindow::FitToChildren() {
    // The measure starts from the window's present size, not from zero.
    GetLargest largest(GetWidth(), GetHeight());
    ForEachChild(largest, false);
    SetSize(largest.width, largest.height);
}

}  // namespace KS50
