#include "core/window/modal_window.h"

#include "core/thread/task_list.h"
#include "core/window/clock.h"
#include "core/window/window_manager.h"

namespace KS50 {

void* TModalWindow::ClassIdFunction() {
    return reinterpret_cast<void*>(&ClassIdFunction);
}

TModalWindow::TModalWindow() : taskList_(std::make_unique<TTaskList>()), clock_(TClock::Create()) {
    AddFixedFlags(kWindowModal);
}

TModalWindow::~TModalWindow() = default;

bool TModalWindow::OnNewParent() {
    clock_->Start();
    return true;
}

void TModalWindow::OnSetFocus(TWindow* /*previous*/) {
    if (focusChild_ != nullptr) {
        if (TWindowManager* manager = TWindowManager::Get()) {
            manager->SetFocus(focusChild_);
        }
    }
}

}  // namespace KS50
