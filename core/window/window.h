// TWindow: the base of every window and control. A window is a node of a tree: one parent (or
// none), an ordered list of children it owns (the first is the topmost), a rectangle in its
// parent's coordinates, a name and a flags word. Windows die only through the window
// manager's deferred destruction.
#pragma once

#include <cstdint>
#include <list>

#include "core/render/rect.h"
#include "core/text/string.h"

namespace KS50 {

class TModalWindow;
class TWindowAnim;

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

class TWindow {
public:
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
    virtual void Draw() {}
    virtual void PostDraw() {}
    // Inserts the child at the front (topmost) unless it is already a child, and applies its
    // size again. With `notify`, a child whose OnNewParent refuses is dropped and condemned.
    virtual bool AdoptChild(TWindow* child, bool notify);
    // Takes the child out of the list without deleting it; always false.
    virtual bool OrphanChild(TWindow* child);
    // The window became the keyboard focus; `previous` held it before.
    virtual void OnSetFocus(TWindow* /*previous*/) {}
    // One period of the window's animation; false ends it.
    virtual bool OnTaskAnimate() { return false; }

    // The window's animation task, made on first use in its modal window's task list with that
    // window's clock, unscheduled. Null for a window outside every modal window.
    TWindowAnim* GetAnim();
    // Calls OnTaskAnimate every `milliseconds` in the timing mode (TAnimTask's modes) while
    // the window's modal window is on top. Nothing for a window outside every modal window.
    void StartAnimation(int milliseconds, int mode);
    // The task reports its end.
    void ForgetAnim(const TWindowAnim* anim) {
        if (anim_ == anim) {
            anim_ = nullptr;
        }
    }

    // The nearest modal ancestor (not the window itself), or null.
    TModalWindow* GetModalParent() const;

    // Draws the window and its subtree (modal children excepted: the window manager draws
    // those), clipped to the window and with its rectangle as the viewport while a renderer
    // exists. False when the window is not visible.
    bool DrawTree(int mode);

    void SetSize(int width, int height);
    void SetPosition(int left, int top);
    int GetWidth() const { return rect_.Width(); }
    int GetHeight() const { return rect_.Height(); }
    // Position and size in the parent's coordinates.
    const TRect& GetRect() const { return rect_; }
    // The rectangle in screen coordinates: the parents' offsets added up.
    TRect GetScreenRect() const;

    const TString& GetName() const { return name_; }
    void SetName(const TString& name) { name_ = name; }
    std::uint32_t GetFlags() const { return flags_; }
    int GetSerial() const { return serial_; }
    TWindow* GetParent() const { return parent_; }
    const std::list<TWindow*>& GetChildren() const { return children_; }

protected:
    // Constructors of subclasses set the bits no caller may change.
    void AddFixedFlags(std::uint32_t flags) { flags_ |= flags; }
    void SetParent(TWindow* parent) { parent_ = parent; }

private:
    TWindow* parent_ = nullptr;
    std::list<TWindow*> children_;  // owned
    TRect rect_;
    TString name_;
    std::uint32_t flags_;
    int serial_;
    TWindowAnim* anim_ = nullptr;  // owned by the modal window's task list
};

}  // namespace KS50
