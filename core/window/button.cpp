#include "core/window/button.h"

#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"

namespace KS50 {

namespace {
// Where DoModal finds the name of the button that closed its dialog.
constexpr const char* kReturnValueGlobal = "gReturnValue";
}  // namespace

void* TButton::Create() {
    return new TButton;
}

bool TButton::Press() {
    if (RunCommand()) {
        OnMouseLeave();
        return false;
    }
    TWindowManager* manager = TWindowManager::Get();
    if (manager == nullptr || GetModalParent() != manager->GetTopModal()) {
        OnMouseLeave();
        return false;
    }
    return true;
}

bool TButton::RunCommand() {
    TWindowManager* manager = TWindowManager::Get();
    if (manager == nullptr) {
        return false;
    }
    TModalWindow* modal = GetModalParent();
    if (HasFlags(kWindowCloseButton) && modal != nullptr) {
        manager->PostMessage(
            std::make_unique<TMessage>(TMessage::kCloseWindow, modal->GetIdString(), nullptr));
        if (TWindowScript* script = manager->GetScript()) {
            script->SetGlobalString(kReturnValueGlobal, GetName());
        }
    }
    TWindow* target = GetParent();
    if (HasFlags(kWindowSendToParent)) {
        TModalWindow* top = manager->GetTopModal();
        target = top != nullptr ? top->GetParent() : nullptr;
    }
    manager->PostMessage(std::make_unique<TMessage>(TMessage::kButtonPress, GetName(), target));
    return false;
}

}  // namespace KS50
