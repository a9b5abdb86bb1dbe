// TWindow: the base of every window and control. A window is a node of a tree: one parent (or
// none), an ordered list of children it owns (the first is the topmost: drawn last, hit-tested
// first), a rectangle in its parent's coordinates, a name and a flags word. Windows draw their
// subtree, find the deepest window under a point, take input through their hooks and pass
// what they leave unhandled to the windows beneath them and then to their parents, and pass
// messages up to their modal window. Windows die only through the window manager's deferred
// destruction.
#pragma once

#include <cstdint>
#include <memory>

#include "core/render/rect.h"
#include "core/text/string.h"
#include "core/window/lh_list.h"

namespace KS50 {

class TMessage;
class TModalWindow;
class TWindowAnim;
class TWindowSpider;
class TWindowStyle;
struct TEvent;

// A class id: for a creatable class the creator, which returns a new object; for another
// class a function that returns its own address.
using TWindowClassId = void* (*)();

// The class's object from its id, or null when the class cannot be created.
class TWindow;
TWindow* CreateWindowFromClassId(TWindowClassId classId);

enum TWindowFlags : std::uint32_t {
    kWindowModal = 0x1,
    kWindowFocusable = 0x2,
    kWindowSpareFlag = 0x4,
    kWindowBeginGroup = 0x8,
    kWindowEnabled = 0x100,
    kWindowVisible = 0x200,
    kWindowOpaque = 0x1000,
    kWindowInitPending = 0x2000,
    kWindowPostInitPending = 0x4000,
    kWindowSendToParent = 0x10000,
    kWindowCloseButton = 0x20000,
    kWindowDefaultButton = 0x40000,
    kWindowCancelButton = 0x80000,
};

// Layout codes of window descriptions: positions from kLayoutCentreFrom up are centred in the
// parent, from kLayoutFarFrom up measured from its far edge, both offset from their base.
constexpr int kLayoutCentreFrom = 40000;
constexpr int kLayoutCentre = 80000;
constexpr int kLayoutFarFrom = 120000;
constexpr int kLayoutFar = 160000;
enum TLayoutAlign : int {
    kHAlignCenter = 1,
    kHAlignRight = 2,
    kVAlignCenter = 4,
    kVAlignBottom = 8,
};

// What a window is to a control above it that keeps a pointer to it.
enum class TPart : std::uint8_t {
    kNone,
    // Made by the control for itself (a slider's knob, a button's looks): its name, if any,
    // is the control's, and a script looking a window up by name never finds it.
    kOwn,
    // A child of the control's description that the control works on (a list's rows): a
    // script still finds it by its name.
    kHeld,
};

// A point in some window's coordinates.
struct TPoint {
    int x = 0;
    int y = 0;
};

using TWindowList = TLhLinkList<TWindow*>;

class TWindow {
public:
    // Only these flag bits can change after construction; the others belong to the class.
    static constexpr std::uint32_t kChangeableFlags = 0x00FFFF08;

    static void* Create();
    static TWindowClassId ClassId() { return &TWindow::Create; }

    TWindow();
    virtual ~TWindow();

    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    virtual const char* GetClassName() const { return "TWindow"; }
    virtual bool IsKindOf(TWindowClassId classId) const { return classId == ClassId(); }
    virtual bool IsA(TWindowClassId classId) const { return classId == ClassId(); }

    // Called when the window joins a parent or the modal stack; false refuses the adoption.
    virtual bool OnNewParent() { return true; }
    // Reads the window's attributes from its description; subclasses call the base first.
    virtual void Init(TWindowStyle& style);
    // After the children were made: the optional fit and the second layout pass.
    virtual void PostChildrenInit(TWindowStyle& style);
    virtual void Draw() {}
    virtual void PostDraw() {}
    // Inserts the child at the front (topmost) unless it is already a child, and applies its
    // size again. With `notify`, a child whose OnNewParent refuses is dropped and condemned.
    // The child must have been orphaned from any earlier parent.
    virtual bool AdoptChild(TWindow* child, bool notify);
    // Takes the child out of the list without deleting it; always false.
    virtual bool OrphanChild(TWindow* child);
    // The modal window this window lies in was popped.
    virtual void OnModalPopped() {}
    virtual void SetScrollPosition(float /*position*/, int /*unused*/) {}
    // True when the window took the message.
    virtual bool OnMessage(TMessage* /*message*/) { return false; }
    // One period of the window's animation; false ends it.
    virtual bool OnTaskAnimate() { return false; }
    // Joins (true) or leaves the windows of its modal window that hold the mouse: they get
    // every mouse event first and hear when the mouse leaves them.
    virtual void TrackMouse(bool track);
    // Input hooks; points are in the window's coordinates. True when handled.
    virtual bool OnMouseDown(const TPoint& /*point*/) { return false; }
    virtual bool OnMouseButton(const TPoint& /*point*/, int /*button*/) { return false; }
    virtual bool OnMouseUp(const TPoint& /*point*/) { return false; }
    virtual bool OnMouseMove(const TPoint& /*point*/) { return false; }
    virtual bool OnMouseLeave() { return false; }
    virtual bool OnSpareEvent() { return false; }
    // `text` holds one character.
    virtual bool OnChar(const TString& /*text*/) { return false; }
    // The key code is the low byte of the event's key, read signed, so that the negative codes
    // of the special keys survive.
    virtual bool OnKeyDown(int /*keyCode*/, int /*modifiers*/) { return false; }
    virtual bool OnKeyUp(int /*keyCode*/) { return false; }
    // Asks the window manager's hover handler.
    virtual bool OnMouseHover(const TPoint& point);
    // The window became the keyboard focus; `previous` held it before.
    virtual void OnSetFocus(TWindow* /*previous*/) {}
    virtual void OnKillFocus(TWindow* /*window*/) {}
    virtual void OnFlagsChanged() {}

    // The flags word; only the changeable bits are taken from `flags`, and a try to change the
    // others is logged.
    void SetFlags(std::uint32_t flags);
    std::uint32_t GetFlags() const { return flags_; }
    bool HasFlags(std::uint32_t flags) const { return (flags_ & flags) == flags; }
    // Whether the window takes input: it and every ancestor up to its modal window are enabled
    // and visible. A window outside every modal window never is.
    bool IsActive() const;

    // The nearest modal ancestor (not the window itself), or null.
    TModalWindow* GetModalParent() const;
    // The window itself when it is a modal window, else its modal parent.
    TModalWindow* GetOwnModal();

    // Visits each child, first to last or (reverse) last to first, until the spider says stop.
    // The walk goes over a copy of the list and skips children that left this window
    // meanwhile, so a spider may orphan or condemn any child.
    void ForEachChild(TWindowSpider& spider, bool reverse);
    // Orphans and condemns every child.
    void DeleteChildren();
    // This window or the first descendant of that name, depth first; depth -1 is unlimited.
    // No window answers to the empty name: an unnamed window is not one a caller could mean.
    TWindow* FindChild(const TString& name, int depth);
    // The window a script means by the name, at any depth below this one: as FindChild, less
    // the controls' own parts, the modal windows kept on top above it, and what lies below
    // them.
    TWindow* FindNamed(const TString& name);
    // Marks the window as a part of `control`, an ancestor that keeps a pointer to it. A
    // script never destroys a part apart from its control (TWindowScript::DestroyWindow).
    void SetPartOf(TWindow* control, TPart kind);
    TPart GetPartKind() const { return partKind_; }
    // The control above this window that has this window, or one below it, as a part; null
    // when there is none. Destroying this window without its control would leave that control
    // a pointer to a window gone.
    TWindow* OuterPartOwner() const;
    // The first child that takes input and holds the point (in this window's coordinates), or
    // this window.
    TWindow* ChildAt(const TPoint& point);
    // Depth 0: this window when the point (in the parent's coordinates) is inside it, else
    // null. Otherwise the deepest window under the point (in this window's coordinates), at
    // most `depth` levels down; -1 is unlimited.
    TWindow* FindWindowAt(const TPoint& point, int depth);
    // Moves the window in its parent's list: 0 to the back, 1 to the front, 2 one place up,
    // 3 one place down, other modes just in front of `reference` (at the back without it).
    void Reorder(int mode, TWindow* reference = nullptr);

    // Draws the window and its subtree (modal children excepted: the window manager draws
    // those), clipped to the window and with its rectangle as the viewport while a renderer
    // exists. False when the window is not visible.
    bool DrawTree(int mode);
    // Delivers the event (point in this window's coordinates) to the window's hook and passes
    // it on when unhandled: to the windows beneath, then to the parent, never out of a modal
    // window. True when some window handled it.
    bool HandleEvent(const TEvent& event, bool focusHandled);
    // Offers the message to the window and its ancestors, then to the modal window's focused
    // child, then to the window script. Takes ownership.
    static void SendMessage(TWindow* window, std::unique_ptr<TMessage> message);

    // Both axes of the description's layout; `afterChildren` marks the second pass.
    void ApplyLayout(TWindowStyle& style, bool afterChildren);
    // Resolves the layout codes of one axis; `measure` is GetWidth or GetHeight, asked of the
    // parent.
    void ResolveAxis(int& position, int& size, int (TWindow::*measure)() const, bool centreAnchor,
                     bool farAnchor) const;

    // The window's animation task, made on first use in its modal window's task list with that
    // window's clock, unscheduled. Null for a window outside every modal window.
    TWindowAnim* GetAnim();
    // Calls OnTaskAnimate every `milliseconds` in the timing mode (TAnimTask's modes) while
    // the window's modal window is on top. Nothing for a window outside every modal window.
    void StartAnimation(int milliseconds, int mode);
    // The task does nothing from now on; it stays in its list.
    void ReleaseAnim();
    // The task reports its end.
    void ForgetAnim(const TWindowAnim* anim) {
        if (anim_ == anim) {
            anim_ = nullptr;
        }
    }

    void SetSize(int width, int height);
    void SetPosition(int left, int top);
    // Grows the window to hold its children; never shrinks it.
    void FitToChildren();
    int GetWidth() const { return rect_.Width(); }
    int GetHeight() const { return rect_.Height(); }
    // Position and size in the parent's coordinates.
    const TRect& GetRect() const { return rect_; }
    TRect GetLocalRect() const { return TRect(0, 0, GetWidth(), GetHeight()); }
    // The rectangle in screen coordinates: the parents' offsets added up.
    TRect GetScreenRect() const;
    // The screen rectangle clipped by the ancestors, never left of or above the screen.
    TRect GetVisibleScreenRect() const;
    void ClientToScreen(TPoint& point) const;
    void ScreenToClient(TPoint& point) const;
    void ToParent(TPoint& point) const;
    void FromParent(TPoint& point) const;

    const TString& GetName() const { return name_; }
    void SetName(const TString& name) { name_ = name; }
    int GetSerial() const { return serial_; }
    TWindow* GetParent() const { return parent_; }
    // Stores the parent without touching any child list; returns the previous one.
    TWindow* SetParent(TWindow* parent);
    TWindowList& GetChildren() { return *children_; }
    const TWindowList& GetChildren() const { return *children_; }

    // Set by a pressed hot key: the character event of the same key press is dropped.
    static void SwallowNextChar() { swallowNextChar_ = true; }

protected:
    // Constructors of subclasses set the bits no caller may change.
    void AddFixedFlags(std::uint32_t flags) { flags_ |= flags; }

private:
    void LayoutAxis(TWindowStyle& style, bool afterChildren, bool horizontal);
    // FindChild's search over a name that is not empty; FindNamed's with `skipOwnParts`.
    TWindow* FindFrom(const TString& name, int depth, bool skipOwnParts);
    // ChildAt's search, starting at a position of the child list.
    TWindow* ChildAtFrom(TWindowList::Node from, const TPoint& point);
    // Taking input for hit testing: IsActive, except that a detached window that is no modal
    // window takes input when it is enabled and visible itself.
    bool TakesInput() const;
    // Tells the modal parent whether this window covers it now.
    void ReportCovering();
    void ReportPendingInit();
    bool Covers(const TModalWindow& modal) const;

    static bool swallowNextChar_;

    TWindow* parent_ = nullptr;
    std::unique_ptr<TWindowList> children_;  // the windows are owned
    TRect rect_;
    TString name_;
    std::uint32_t flags_;
    int serial_;
    TWindowAnim* anim_ = nullptr;  // owned by the modal window's task list
    TWindow* partOf_ = nullptr;    // the control this window is a part of, an ancestor
    TPart partKind_ = TPart::kNone;
};

}  // namespace KS50
