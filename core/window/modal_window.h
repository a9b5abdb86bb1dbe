// TModalWindow: a window on the window manager's modal stack (dialogs, menus, full screens).
// While it is the top modal window its window animations run on its own task list and clock,
// and it hands the keyboard focus on to its focus child.
#pragma once

#include <memory>

#include "core/window/window.h"

namespace KS50 {

class TClock;
class TTaskList;

class TModalWindow : public TWindow {
public:
    // Not creatable from a description: the id returns its own address.
    static void* ClassIdFunction();
    static TWindowClassId ClassId() { return &TModalWindow::ClassIdFunction; }

    TModalWindow();
    ~TModalWindow() override;

    const char* GetClassName() const override { return "TModalWindow"; }
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TWindow::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }

    // Starts or resumes the window's clock.
    bool OnNewParent() override;
    void OnSetFocus(TWindow* previous) override;

    TTaskList& GetTaskList() { return *taskList_; }
    const std::shared_ptr<TClock>& GetClock() const { return clock_; }
    TWindow* GetFocusChild() const { return focusChild_; }
    void SetFocusChild(TWindow* child) { focusChild_ = child; }

private:
    std::unique_ptr<TTaskList> taskList_;
    TWindow* focusChild_ = nullptr;
    std::shared_ptr<TClock> clock_;
};

}  // namespace KS50
