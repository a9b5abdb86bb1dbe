#include "core/window/window_manager.h"

#include <algorithm>
#include <lua.hpp>

#include "core/assets/asset_manager.h"
#include "core/debug/log.h"
#include "core/render/renderer.h"
#include "core/script/lua_bind.h"
#include "core/text/format.h"
#include "core/thread/task_list.h"
#include "core/time/app_time.h"
#include "core/window/clock.h"
#include "core/window/modal_window.h"
#include "core/window/platform_services.h"
#include "core/window/window_script.h"

namespace KS50 {

namespace {

TWindowManager* instance = nullptr;

TTaskList* PlatformTaskList() {
    TPlatformServices* platform = TPlatformServices::Get();
    return platform != nullptr ? platform->GetTaskList() : nullptr;
}

}  // namespace

TWindowManager::TWindowManager() {
    instance = this;
}

TWindowManager::~TWindowManager() {
    Shutdown();
    if (windowScript_ != nullptr) {
        // Our bound global must not outlive us in a script that the task list still holds.
        lua_State* state = windowScript_->GetState();
        lua_pushnil(state);
        lua_setfield(state, LUA_GLOBALSINDEX, "SetTopModalOnly");
    }
    ownedScript_.reset();
    if (instance == this) {
        instance = nullptr;
    }
}

TWindowManager* TWindowManager::Get() {
    return instance;
}

void TWindowManager::SetScript(std::unique_ptr<TWindowScript> script) {
    windowScript_ = script.get();
    if (windowScript_ == nullptr) {
        return;
    }
    lua_State* state = windowScript_->GetState();
    PushMemberClosure(state, this, &TWindowManager::SetTopModalOnly);
    lua_setfield(state, LUA_GLOBALSINDEX, "SetTopModalOnly");
    if (TTaskList* tasks = PlatformTaskList()) {
        tasks->Add(std::move(script));
    } else {
        ownedScript_ = std::move(script);
    }
}

bool TWindowManager::SetUseStringTable(bool use) {
    if (windowScript_ == nullptr) {
        return false;
    }
    return windowScript_->SetTranslateLabels(use);
}

void TWindowManager::SetRootWindow(TModalWindow* window) {
    rootWindow_ = window;
    PushModal(window);
    if (TRenderer* renderer = TRenderer::Get()) {
        const TRect viewport = renderer->GetViewport();
        window->SetSize(viewport.Width(), viewport.Height());
    }
    window->OnNewParent();
}

TModalWindow* TWindowManager::GetTopModal() const {
    return modalStack_.empty() ? nullptr : modalStack_.front();
}

void TWindowManager::PushModal(TModalWindow* window) {
    TModalWindow* old = GetTopModal();
    modalStack_.push_front(window);
    if (old != nullptr) {
        old->AdoptChild(window, false);
        old->GetClock()->Pause();
    }
    SetFocus(window);
    window->OnNewParent();
    if (window->GetWidth() == 0 && window->GetParent() != nullptr) {
        window->SetSize(window->GetParent()->GetWidth(), window->GetParent()->GetHeight());
    }
    Invalidate();
}

void TWindowManager::PopModal() {
    TModalWindow* top = GetTopModal();
    if (top == nullptr) {
        return;
    }
    if (top->GetParent() != nullptr) {
        top->GetParent()->OrphanChild(top);
    }
    SafeDestroyWindow(top);
    modalStack_.pop_front();
    top->GetTaskList().Clear();
    if (top == rootWindow_) {
        rootWindow_ = nullptr;
    }
    if (TModalWindow* next = GetTopModal()) {
        SetFocus(next);
    } else if (focusWindow_ == top) {
        focusWindow_ = nullptr;
    }
    Invalidate();
    stopDrawing_ = true;
}

bool TWindowManager::SetFocus(TWindow* window) {
    TWindow* previous = focusWindow_;
    focusWindow_ = window;
    if (window != nullptr) {
        window->OnSetFocus(previous);
    }
    return focusWindow_ != previous;
}

void TWindowManager::SafeDestroyWindow(TWindow* window) {
    if (window == nullptr) {
        return;
    }
    if (std::find(pendingDestroys_.begin(), pendingDestroys_.end(), window) !=
        pendingDestroys_.end()) {
        Log(Format("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]",
                   static_cast<const void*>(window), window->GetName()));
        return;
    }
    pendingDestroys_.push_back(window);
}

void TWindowManager::FlushPendingDestroys() {
    if (pendingDestroys_.empty()) {
        return;
    }
    // A destructor may condemn further windows; they join the same flush.
    while (!pendingDestroys_.empty()) {
        TWindow* window = pendingDestroys_.front();
        pendingDestroys_.pop_front();
        delete window;
    }
    Invalidate();
}

void TWindowManager::OnWindowDestroyed(TWindow* window) {
    if (focusWindow_ == window) {
        SetFocus(nullptr);
    }
    if (rootWindow_ == window) {
        rootWindow_ = nullptr;
    }
    for (TModalWindow* modal : modalStack_) {
        if (modal->GetFocusChild() == window) {
            modal->SetFocusChild(nullptr);
        }
    }
    // A window deleted some other way (with a condemned ancestor, or without PopModal) must
    // not be deleted again or drawn.
    pendingDestroys_.remove(window);
    modalStack_.remove_if([window](TModalWindow* modal) { return modal == window; });
}

bool TWindowManager::Update(float /*elapsedSeconds*/) {
    // Assets the loader handed back die here, on the main thread, at least once a frame.
    if (TAssetManager* assets = TAssetManager::Get()) {
        assets->FlushReleaseList();
    }
    TTaskList* tasks = PlatformTaskList();
    if (tasks == nullptr) {
        return false;
    }
    tasks->Run(kTaskPhaseUpdate);
    if (TModalWindow* top = GetTopModal()) {
        top->GetTaskList().Run(kTaskPhaseUpdate);
    }
    FlushPendingDestroys();
    return true;
}

bool TWindowManager::Draw() {
    stopDrawing_ = false;
    lastDrawTime_ = GetAppTime();
    TModalWindow* top = GetTopModal();
    if (top == nullptr) {
        return false;
    }
    TPlatformServices* platform = TPlatformServices::Get();
    if (platform != nullptr && platform->IsDeviceReady()) {
        if (TTaskList* tasks = platform->GetTaskList()) {
            tasks->Run(kTaskPhaseDraw);
        }
        top->GetTaskList().Run(kTaskPhaseDraw);
    }
    stopDrawing_ = false;
    // Without a renderer (tools, tests) the windows still run their drawing code.
    TRenderer* renderer = TRenderer::Get();
    if (renderer != nullptr) {
        if (!renderer->LockAndBeginDraw()) {
            return false;
        }
        renderer->ClearDepth(1.0f);
    }
    redrawNeeded_ = false;
    DrawModalWindows(0);
    if (renderer != nullptr) {
        renderer->EndDraw();
    }
    return true;
}

void TWindowManager::DrawModalWindows(int mode) {
    TPlatformServices* platform = TPlatformServices::Get();
    if (stopDrawing_ || platform == nullptr || modalStack_.empty() || !platform->IsDeviceReady()) {
        return;
    }
    if (mode == 2 || topModalOnly_) {
        modalStack_.front()->DrawTree(mode);
        return;
    }
    // Bottom to top. Windows beneath a modal window that an opaque window of its own covers
    // entirely are not drawn; the covering bookkeeping comes with the window layout.
    for (auto window = modalStack_.rbegin(); window != modalStack_.rend(); ++window) {
        if (!platform->IsDeviceReady()) {
            break;
        }
        if (mode == 0 || *window != modalStack_.front()) {
            (*window)->DrawTree(mode);
        }
        if (stopDrawing_) {
            break;
        }
    }
}

void TWindowManager::Shutdown() {
    while (!modalStack_.empty()) {
        PopModal();
    }
    FlushPendingDestroys();
}

}  // namespace KS50
