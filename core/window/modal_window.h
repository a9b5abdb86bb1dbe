// TModalWindow: a window on the window manager's modal stack (dialogs, menus, full screens).
// While it is the top modal window it receives the input, its window animations run on its
// own task list and clock, and it hands the keyboard focus on to its focus child. It keeps the
// windows of its subtree that hold the mouse, the windows that cover it completely, and hot
// keys that press its buttons; it answers Enter and Escape with its default and cancel
// buttons, close messages with a pop, and "http=" messages by opening the link.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "core/window/window.h"

namespace KS50 {

class TTask;
class TClock;
class TTaskList;

class TModalWindow : public TWindow {
public:
    // Not creatable from a description: the id returns its own address.
    static void* ClassIdFunction();
    static TWindowClassId ClassId() { return &TModalWindow::ClassIdFunction; }

    static constexpr const char* kLinkPrefix = "http=";

    TModalWindow();
    ~TModalWindow() override;

    const char* GetClassName() const override { return "TModalWindow"; }
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TWindow::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }

    // Starts or resumes the window's clock.
    bool OnNewParent() override;
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;
    // A press moves the focus back to the focus child.
    bool OnMouseDown(const TPoint& point) override;
    // Enter and Escape.
    bool OnChar(const TString& text) override;
    // Hot keys.
    bool OnKeyDown(int keyCode, int modifiers) override;
    void OnSetFocus(TWindow* previous) override;
    // Binds a key text to the button of that name; an empty name removes the binding.
    virtual void SetHotKey(const TString& key, const TString& buttonName);

    // The form a hot-key text is stored in: lower case, the modifiers as "shift-", "ctrl-",
    // "alt-" in that order (or the "@" prefix), a one-character key name in upper case.
    static TString NormalizeHotKey(const TString& text);
    // Presses the button of that name in this window's subtree; logs when there is none.
    void PressHotKey(const TString& buttonName);
    // The serial number in "%8x" form: what close messages name the window by.
    TString GetIdString() const;

    TWindow* GetFocusChild() const { return focusChild_; }
    // When this window holds the focus, the new focus child takes it at once.
    void SetFocusChild(TWindow* child);

    void AddMouseWindow(TWindow* window);
    void RemoveMouseWindow(TWindow* window);
    bool HasMouseWindow(TWindow* window) const;
    TWindowList& GetMouseWindows() { return *mouseWindows_; }
    // Set when a window left the mouse list; the input dispatch reads and clears it.
    bool IsMouseListChanged() const { return mouseListChanged_; }
    void ClearMouseListChanged() { mouseListChanged_ = false; }

    // The window's kWindowOpaque follows whether any window covers it completely.
    void SetCoverChild(TWindow* window, bool covers);

    void AddTask(std::unique_ptr<TTask> task);
    void RunTasks(int phase);
    void ClearTasks();
    TTaskList& GetTaskList() { return *taskList_; }
    const std::shared_ptr<TClock>& GetClock() const { return clock_; }

    // A window kept on top stays above every modal window that is not, those opened after it
    // too (the window manager's order): a notice the player must answer is never covered.
    void SetKeptOnTop(bool kept) { keptOnTop_ = kept; }
    bool IsKeptOnTop() const { return keptOnTop_; }

private:
    bool keptOnTop_ = false;
    std::unique_ptr<TWindowList> mouseWindows_;  // the windows are not owned
    bool mouseListChanged_ = false;
    std::unique_ptr<TTaskList> taskList_;
    TWindow* focusChild_ = nullptr;
    std::set<TWindow*> coveringWindows_;
    std::shared_ptr<TClock> clock_;
    std::map<TString, TString> hotKeys_;
};

}  // namespace KS50
