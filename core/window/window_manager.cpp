#include "core/window/window_manager.h"

#include <algorithm>
#include <lua.hpp>

#include "core/assets/asset_manager.h"
#include "core/debug/log.h"
#include "core/input/event.h"
#include "core/input/key_names.h"
#include "core/render/renderer.h"
#include "core/script/lua_bind.h"
#include "core/script/lua_object_wrapper.h"
#include "core/text/format.h"
#include "core/thread/task_list.h"
#include "core/time/app_time.h"
#include "core/window/clock.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/platform_services.h"
#include "core/window/window_script.h"
#include "core/window/xsell_window.h"
#include "core/window/window_spider.h"

namespace KS50 {

namespace {

TWindowManager* instance = nullptr;

constexpr const char* kMouseUpMessage = "mouse:up";
constexpr const char* kKeyMessagePrefix = "key:";
constexpr const char* kCharMessagePrefix = "raw:";
// The hit outline: opaque yellow bands this wide inside the window's screen rectangle.
constexpr int kOutlineWidth = 2;

TTaskList* PlatformTaskList() {
    TPlatformServices* platform = TPlatformServices::Get();
    return platform != nullptr ? platform->GetTaskList() : nullptr;
}

int MouseMode() {
    TPlatformServices* platform = TPlatformServices::Get();
    return platform != nullptr ? platform->GetMouseMode() : 0;
}

void FlushLoaderReleases() {
    if (TAssetManager* assets = TAssetManager::Get()) {
        assets->FlushReleaseList();
    }
}

TModalWindow* AsModal(TWindow* window) {
    return window != nullptr && window->IsKindOf(TModalWindow::ClassId())
               ? static_cast<TModalWindow*>(window)
               : nullptr;
}

bool Contains(const TRect& rect, const TPoint& point) {
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y &&
           point.y < rect.bottom;
}

// A window kept on top answers to its id text alone, which its opener hands its own buttons: a
// scene's script closing a window of its own by a name they share must not close a notice the
// player has not answered.
bool MatchesModal(TWindow* window, const TString& name) {
    TModalWindow* modal = AsModal(window);
    if (modal != nullptr && modal->GetIdString() == name) {
        return true;
    }
    return window->GetName() == name && (modal == nullptr || !modal->IsKeptOnTop());
}

// Drops from a snapshot walk, after position `next`, the windows that left the mouse list.
void DropDeparted(std::vector<TWindow*>& snapshot, size_t next, TModalWindow* top) {
    snapshot.erase(
        std::remove_if(snapshot.begin() + static_cast<std::ptrdiff_t>(next), snapshot.end(),
                       [top](TWindow* window) { return !top->HasMouseWindow(window); }),
        snapshot.end());
}

}  // namespace

TMessage* OfferedMessage(TMessage* message) {
    if (message == nullptr || !message->IsKindOf(TLuaMessageWrapper::ClassId())) {
        return message;
    }
    auto* wrapper = static_cast<TLuaMessageWrapper*>(message);
    lua_State* state = wrapper->GetState();
    TLuaStackGuard guard(state);
    wrapper->Push();
    TMessage* held = ToMessage(state, -1);
    return held != nullptr ? held : message;
}

TWindowManager::TWindowManager() {
    instance = this;
}

TWindowManager::~TWindowManager() {
    Shutdown();
    if (windowScript_ != nullptr) {
        // Our bound global must not outlive us in a script that the task list still holds.
        // Raw, on the main state: the coroutine may be waiting, and a script may guard its
        // globals.
        lua_State* state = windowScript_->GetMainState();
        lua_pushnil(state);
        SetGlobalRaw(state, "SetTopModalOnly");
    }
    ownedScript_.reset();
    screenOverlay_.reset();
    if (instance == this) {
        instance = nullptr;
    }
}

TWindowManager* TWindowManager::Get() {
    return instance;
}

void InvalidateScreen() {
    if (instance != nullptr) {
        instance->Invalidate();
    }
}

void TWindowManager::SetScript(std::unique_ptr<TWindowScript> script) {
    windowScript_ = script.get();
    if (windowScript_ == nullptr) {
        return;
    }
    if (TModalWindow* top = GetTopModal()) {
        windowScript_->PushParentWindow(top);
    }
    lua_State* state = windowScript_->GetState();
    PushMemberClosure(state, this, &TWindowManager::SetTopModalOnly);
    lua_setfield(state, LUA_GLOBALSINDEX, "SetTopModalOnly");
    windowScript_->RegisterWindowType("XSellWindow", TXSellWindow::ClassId());
    if (TTaskList* tasks = PlatformTaskList()) {
        tasks->Add(std::move(script));
    } else {
        ownedScript_ = std::move(script);
    }
}

bool TWindowManager::SetScriptFlag(bool translate) {
    if (windowScript_ == nullptr) {
        return false;
    }
    return windowScript_->SetTranslateLabels(translate);
}

void TWindowManager::RegisterWindowType(const TString& typeName, TWindowClassId classId) {
    if (windowScript_ != nullptr) {
        windowScript_->RegisterWindowType(typeName, classId);
    }
}

bool TWindowManager::CreateWindowsFromFile(TWindow* parent, const TString& fileName) {
    if (windowScript_ == nullptr) {
        return false;
    }
    // The file may leave the parent stack deeper or shallower (a description that failed
    // half-way); the caller's parents are what they were whatever it did.
    const std::vector<TWindow*> parents = windowScript_->GetParents();
    TModalWindow* modal = AsModal(parent);
    const TString id = modal != nullptr && modal != rootWindow_ ? modal->GetIdString() : TString();
    windowScript_->PushParentWindow(parent);
    const bool ran = windowScript_->DoFile(fileName);
    windowScript_->SetParents(parents);
    // A modal window opened for the file and left empty or half-made by its failure would take
    // every click and key over the windows beneath, with nothing on it to close it. Looked for
    // by its id: the file may have closed it already.
    if (!ran && id.IsNotEmpty() &&
        std::any_of(modalStack_.begin(), modalStack_.end(),
                    [&id](TModalWindow* open) { return open->GetIdString() == id; })) {
        Log(Format("%s failed: the window opened for it is closed", fileName));
        PopModalWindow(id);
    }
    return ran;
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
    SetLastHitWindow(nullptr);
    PutOnTop(window);
    // Scripts never build into a window kept on top: its opener fills it through
    // CreateWindowsFromFile, and a scene's script running while it is up goes on building in
    // its own window beneath.
    if (windowScript_ != nullptr && !window->IsKeptOnTop()) {
        windowScript_->ResetParents(window);
    }
    window->OnNewParent();
    if (window->GetWidth() == 0 && window->GetParent() != nullptr) {
        window->SetSize(window->GetParent()->GetWidth(), window->GetParent()->GetHeight());
    }
    Invalidate();
}

void TWindowManager::PutOnTop(TModalWindow* window) {
    TModalWindow* old = GetTopModal();
    modalStack_.push_front(window);
    if (old != nullptr) {
        // The new window takes the mouse: what held it beneath hears that it left, with the new
        // window already on top, and holds it no longer. A button held down there comes up over
        // the new window; a window still listed would take the first click after the new one
        // closes, away from the window under the pointer.
        std::vector<TWindow*> holding(old->GetMouseWindows().begin(), old->GetMouseWindows().end());
        for (TWindow* held : holding) {
            if (held->GetModalParent() != nullptr) {
                held->OnMouseLeave();
            }
            old->RemoveMouseWindow(held);
        }
        old->AdoptChild(window, false);
        old->GetClock()->Pause();
    }
    SetFocus(window);
}

void TWindowManager::TakeOutOfStack(TModalWindow* window) {
    auto at = std::find(modalStack_.begin(), modalStack_.end(), window);
    if (at == modalStack_.end()) {
        return;
    }
    TModalWindow* above = at != modalStack_.begin() ? *std::prev(at) : nullptr;
    TWindow* beneath = window->GetParent();
    modalStack_.erase(at);
    if (beneath != nullptr) {
        beneath->OrphanChild(window);
    }
    if (above != nullptr) {
        window->OrphanChild(above);
        if (beneath != nullptr) {
            beneath->AdoptChild(above, false);
        }
    }
}

std::vector<TModalWindow*> TWindowManager::TakeKeptOnTop(TModalWindow* modal) {
    return TakeAbove(modal, true);
}

std::vector<TModalWindow*> TWindowManager::TakeAbove(TModalWindow* modal, bool only_kept) {
    std::vector<TModalWindow*> kept;
    for (TModalWindow* window : modalStack_) {
        if (window == modal) {
            break;
        }
        if (!only_kept || window->IsKeptOnTop()) {
            kept.push_back(window);
        }
    }
    for (TModalWindow* window : kept) {
        TakeOutOfStack(window);
    }
    return kept;
}

void TWindowManager::PutBackOnTop(const std::vector<TModalWindow*>& kept) {
    for (auto window = kept.rbegin(); window != kept.rend(); ++window) {
        PutOnTop(*window);
    }
    if (kept.empty()) {
        return;
    }
    kept.front()->GetClock()->Start();
    Invalidate();
    // Windows put back over the one scripts build in (the summary a notice's button opened,
    // once the notice closed alone) take the scripts' building over; a description under way
    // in the window that stays the scripts' own keeps its place.
    TModalWindow* own = GetScriptModal();
    if (windowScript_ == nullptr || own == nullptr) {
        return;
    }
    TWindow* parent = windowScript_->GetParentWindow();
    if (parent == nullptr || parent->GetOwnModal() != own) {
        windowScript_->ResetParents(own);
    }
}

TModalWindow* TWindowManager::GetScriptModal() const {
    for (TModalWindow* window : modalStack_) {
        if (!window->IsKeptOnTop()) {
            return window;
        }
    }
    return GetTopModal();
}

void TWindowManager::RaiseKeptOnTop() {
    bool buried = false;
    bool other = false;
    for (TModalWindow* window : modalStack_) {
        other = other || !window->IsKeptOnTop();
        if (other && window->IsKeptOnTop()) {
            buried = true;
            break;
        }
    }
    if (buried) {
        SetLastHitWindow(nullptr);
        PutBackOnTop(TakeKeptOnTop(nullptr));
    }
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
    top->ClearTasks();
    if (top == rootWindow_) {
        rootWindow_ = nullptr;
    }
    if (TModalWindow* next = GetTopModal()) {
        if (windowScript_ != nullptr) {
            windowScript_->ResetParents(GetScriptModal());
        }
        // Uncovered, it runs again: its timed windows were stopped only while one lay over it.
        next->GetClock()->Start();
        SetFocus(next);
    } else {
        if (windowScript_ != nullptr) {
            windowScript_->ResetParents(nullptr);
        }
        if (focusWindow_ == top) {
            focusWindow_ = nullptr;
        }
    }
    TModalPoppedSpider popped;
    top->ForEachChild(popped, false);
    Invalidate();
    stopDrawing_ = true;
}

void TWindowManager::PopModalWindow(const TString& name) {
    SetLastHitWindow(nullptr);
    TModalWindow* named = nullptr;
    for (TWindow* window = GetTopModal(); window != nullptr; window = window->GetParent()) {
        if (MatchesModal(window, name)) {
            named = AsModal(window);
            if (window == rootWindow_) {
                Log(Format("PopModalWindow: '%s' names the root screen, which stays", name));
            }
            break;
        }
    }
    if (named != nullptr && named->IsKeptOnTop() && named != rootWindow_) {
        // A window kept on top closes alone: what its own buttons opened on their way (the
        // credits at the end of a game given up unsaved) has not gone beneath it yet, and
        // stays.
        const std::vector<TModalWindow*> above = TakeAbove(named);
        PopModal();
        PutBackOnTop(above);
    } else if (named != nullptr) {
        // Windows kept on top above it stay; what stands between goes, then the window named.
        const std::vector<TModalWindow*> kept = TakeKeptOnTop(named);
        PopModalsAbove(named);
        if (GetTopModal() == named && named != rootWindow_) {
            PopModal();
        }
        PutBackOnTop(kept);
    }
    if (TModalWindow* top = GetTopModal()) {
        top->GetClock()->Start();
    }
}

void TWindowManager::PopModalsAbove(TModalWindow* modal) {
    if (std::find(modalStack_.begin(), modalStack_.end(), modal) == modalStack_.end()) {
        return;
    }
    SetLastHitWindow(nullptr);
    // A notice kept on top stays up when a window beneath it closes.
    const std::vector<TModalWindow*> kept = TakeKeptOnTop(modal);
    // The root screen stays: scripts close dialogs, never the screen beneath them all.
    while (!modalStack_.empty() && GetTopModal() != modal && GetTopModal() != rootWindow_) {
        PopModal();
    }
    PutBackOnTop(kept);
}

bool TWindowManager::SetFocus(TWindow* window) {
    TWindow* previous = focusWindow_;
    focusWindow_ = window;
    if (window != nullptr) {
        window->OnSetFocus(previous);
    }
    return focusWindow_ != previous;
}

void TWindowManager::SetLastHitWindow(TWindow* window) {
    lastHitWindow_ = window;
    if (window != nullptr && outlineHitWindow_) {
        Invalidate();
    }
}

void TWindowManager::ForgetMouseWindow(TWindow* window) {
    for (TWindow* at = GetTopModal(); at != nullptr; at = at->GetParent()) {
        if (TModalWindow* modal = AsModal(at)) {
            modal->RemoveMouseWindow(window);
        }
    }
}

void TWindowManager::SafeDestroyWindow(TWindow* window) {
    if (window == nullptr) {
        return;
    }
    SetLastHitWindow(nullptr);
    if (windowScript_ != nullptr) {
        windowScript_->ForgetWindow(window);
    }
    if (!pendingSet_.insert(window).second) {
        Log(Format("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]",
                   static_cast<const void*>(window), window->GetName()));
    } else {
        pendingDestroys_.PushBack(window);
    }
    for (const std::unique_ptr<TMessage>& message : messageQueue_) {
        for (TWindow* at = message->GetTarget(); at != nullptr; at = at->GetParent()) {
            if (at == window) {
                message->SetTarget(nullptr);
                break;
            }
        }
    }
    ForgetMouseWindow(window);
}

void TWindowManager::FlushPendingDestroys() {
    if (pendingDestroys_.IsEmpty()) {
        return;
    }
    SetLastHitWindow(nullptr);
    // A destructor may condemn further windows; they join the same flush.
    while (!pendingDestroys_.IsEmpty()) {
        TWindow* window = *pendingDestroys_.begin();
        pendingDestroys_.Erase(pendingDestroys_.begin());
        pendingSet_.erase(window);
        delete window;
    }
    Invalidate();
}

void TWindowManager::OnModalDestroying(TModalWindow* window) {
    // Its lists go before its subtree's windows report their own destruction.
    modalStack_.remove(window);
    if (rootWindow_ == window) {
        rootWindow_ = nullptr;
    }
}

void TWindowManager::OnWindowDestroyed(TWindow* window) {
    SetLastHitWindow(nullptr);
    if (windowScript_ != nullptr) {
        windowScript_->ForgetWindow(window);
    }
    if (focusWindow_ == window) {
        SetFocus(nullptr);
    }
    ForgetMouseWindow(window);
    for (TWindow* at = GetTopModal(); at != nullptr; at = at->GetParent()) {
        TModalWindow* modal = AsModal(at);
        if (modal == nullptr) {
            break;
        }
        if (modal->GetFocusChild() == window) {
            modal->SetFocusChild(nullptr);
        }
    }
    if (rootWindow_ == window) {
        rootWindow_ = nullptr;
    }
    // A window deleted some other way (with a condemned ancestor) must not be deleted again.
    if (pendingSet_.erase(window) != 0) {
        auto pending = std::find(pendingDestroys_.begin(), pendingDestroys_.end(), window);
        if (pending != pendingDestroys_.end()) {
            pendingDestroys_.Erase(pending);
        }
    }
    auto overlay = std::find(overlayWindows_.begin(), overlayWindows_.end(), window);
    if (overlay != overlayWindows_.end()) {
        overlayWindows_.Erase(overlay);
    }
    modalStack_.remove_if([window](TModalWindow* modal) { return modal == window; });
}

void TWindowManager::PostMessage(std::unique_ptr<TMessage> message) {
    if (message != nullptr) {
        messageQueue_.push_back(std::move(message));
    }
}

void TWindowManager::AddMessageListener(std::unique_ptr<TWindowMessageListener> listener) {
    messageListeners_.push_back(std::move(listener));
}

void TWindowManager::AddOverlayWindow(TWindow* window) {
    if (window != nullptr) {
        overlayWindows_.PushBack(window);
    }
}

void TWindowManager::DispatchQueuedMessages() {
    int delivered = 0;
    while (!messageQueue_.empty()) {
        if (delivered == kMaxMessagesPerDispatch) {
            Log(Format("TWindowManager: %d messages left for the next dispatch",
                       static_cast<int>(messageQueue_.size())));
            return;
        }
        ++delivered;
        std::unique_ptr<TMessage> message = std::move(messageQueue_.front());
        messageQueue_.pop_front();
        DeliverMessage(std::move(message));
    }
}

void TWindowManager::DeliverMessage(std::unique_ptr<TMessage> message) {
    if (message->GetKind() == TMessage::kQuitNow) {
        if (TPlatformServices* platform = TPlatformServices::Get()) {
            platform->PostQuit(0);
        }
        return;
    }
    TWindow* target = message->GetTarget();
    if (target == nullptr) {
        for (const std::unique_ptr<TWindowMessageListener>& listener : messageListeners_) {
            if (listener->OnMessage(OfferedMessage(message.get()))) {
                return;
            }
        }
        target = focusWindow_ != nullptr ? focusWindow_ : GetTopModal();
        if (target == nullptr) {
            return;
        }
    }
    TWindow::SendMessage(target, std::move(message));
}

int TWindowManager::OnScriptMessage(std::unique_ptr<TMessage> message, TLuaFunction* function) {
    if (windowScript_ == nullptr) {
        Log(
            Format("TWindowManager::OnScriptMessage dumps message[%p] command[%p] without "
                   "processing [no script]",
                   static_cast<const void*>(message.get()), static_cast<const void*>(function)));
        return 0;
    }
    return windowScript_->DeliverMessage(std::move(message), function) ? 1 : 0;
}

bool TWindowManager::Update(float /*elapsedSeconds*/) {
    // Assets the loader handed back die here, on the main thread, at least once a frame.
    FlushLoaderReleases();
    RaiseKeptOnTop();
    TTaskList* tasks = PlatformTaskList();
    if (tasks == nullptr) {
        return false;
    }
    tasks->Run(kTaskPhaseUpdate);
    DispatchQueuedMessages();
    if (TModalWindow* top = GetTopModal()) {
        top->RunTasks(kTaskPhaseUpdate);
    }
    FlushPendingDestroys();
    return true;
}

bool TWindowManager::Draw() {
    stopDrawing_ = false;
    lastDrawTime_ = GetAppTime();
    RaiseKeptOnTop();
    TModalWindow* top = GetTopModal();
    if (top == nullptr) {
        return false;
    }
    TPlatformServices* platform = TPlatformServices::Get();
    if (platform != nullptr && platform->IsDeviceReady()) {
        if (TTaskList* tasks = platform->GetTaskList()) {
            tasks->Run(kTaskPhaseDraw);
        }
        if (TModalWindow* drawnTop = GetTopModal()) {
            drawnTop->RunTasks(kTaskPhaseDraw);
        }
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
    for (TWindow* overlay : overlayWindows_) {
        overlay->DrawTree(0);
    }
    DrawHitOutline();
    if (renderer != nullptr) {
        renderer->EndDraw();
    }
    return true;
}

void TWindowManager::DrawHitOutline() {
    TRenderer* renderer = TRenderer::Get();
    if (!outlineHitWindow_ || lastHitWindow_ == nullptr || renderer == nullptr ||
        rootWindow_ == nullptr) {
        return;
    }
    const TRect root = rootWindow_->GetRect();
    renderer->PushClipRect(root);
    renderer->PushViewport(root);
    const TRect hit = lastHitWindow_->GetScreenRect();
    const TColor yellow(1.0f, 1.0f, 0.0f, 1.0f);
    const TRect bands[] = {
        TRect(hit.left, hit.top, hit.right, hit.top + kOutlineWidth),
        TRect(hit.right - kOutlineWidth, hit.top, hit.right, hit.bottom),
        TRect(hit.left, hit.bottom - kOutlineWidth, hit.right, hit.bottom),
        TRect(hit.left, hit.top, hit.left + kOutlineWidth, hit.bottom),
    };
    for (const TRect& band : bands) {
        renderer->FillRect(band, yellow, nullptr);
    }
    renderer->PopViewport();
    renderer->PopClipRect();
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
    // Nothing beneath a modal window that one of its opaque windows covers entirely shows.
    auto start = std::prev(modalStack_.end());
    const TRect root = rootWindow_ != nullptr ? rootWindow_->GetScreenRect() : TRect();
    for (auto window = modalStack_.begin(); window != modalStack_.end(); ++window) {
        const TRect rect = (*window)->GetScreenRect();
        if ((*window)->HasFlags(kWindowOpaque) && rect.left <= root.left && rect.top <= root.top &&
            root.right <= rect.right && root.bottom <= rect.bottom) {
            start = window;
            break;
        }
    }
    // The windows kept on top are drawn last: one pushed while this frame draws (a scene's
    // script asking for a requester) shows beneath them from its first frame.
    TModalWindow* top = modalStack_.front();
    for (const bool kept : {false, true}) {
        auto first = kept ? modalStack_.end() : std::next(start);
        for (auto window = std::make_reverse_iterator(first); window != modalStack_.rend();
             ++window) {
            if ((*window)->IsKeptOnTop() != kept) {
                continue;
            }
            if (!platform->IsDeviceReady()) {
                return;
            }
            if (mode == 0 || *window != top) {
                (*window)->DrawTree(mode);
            }
            if (stopDrawing_) {
                return;
            }
        }
    }
}

void TWindowManager::HandleEvent(const TEvent& event) {
    FlushLoaderReleases();
    DispatchQueuedMessages();
    if (event.kind == kEventReleaseScreenOverlay) {
        screenOverlay_.reset();
    } else if (event.kind == kEventClose && windowScript_ != nullptr &&
               windowScript_->IsYielded()) {
        // Only a waiting script is woken: one that has finished, or never started, has no
        // function left to call.
        windowScript_->Resume(0);
    }
    FlushPendingDestroys();
    if (modalStack_.empty()) {
        return;
    }
    RaiseKeptOnTop();
    TModalWindow* top = GetTopModal();
    if (top == nullptr) {
        if (TPlatformServices* platform = TPlatformServices::Get()) {
            platform->PostQuit(0);
        }
        return;
    }
    switch (event.kind) {
        case kEventMouseLeave:
            HandleLeave(top);
            DispatchQueuedMessages();
            return;
        case kEventLeftButtonDown:
        case kEventMouseButton:
        case kEventLeftButtonUp:
        case kEventMouseMove:
        case kEventMouseHover:
            HandleMouse(top, event);
            return;
        case kEventKeyDown:
        case kEventKeyUp:
        case kEventChar:
            HandleKey(top, event);
            return;
        case kEventActivate:
            return;
        default:
            DispatchQueuedMessages();
            if (TModalWindow* current = GetTopModal()) {
                current->HandleEvent(event, false);
            }
            return;
    }
}

void TWindowManager::HandleLeave(TModalWindow* top) {
    if (top->GetMouseWindows().IsEmpty()) {
        return;
    }
    top->ClearMouseListChanged();
    std::vector<TWindow*> walk(top->GetMouseWindows().begin(), top->GetMouseWindows().end());
    for (size_t at = 0; at < walk.size(); ++at) {
        walk[at]->OnMouseLeave();
        if (GetTopModal() == top && top->IsMouseListChanged()) {
            top->ClearMouseListChanged();
            DropDeparted(walk, at + 1, top);
        }
    }
}

bool TWindowManager::OfferToMouseWindows(TModalWindow* top, const TEvent& event, int mouseMode) {
    if (top->GetMouseWindows().IsEmpty()) {
        return false;
    }
    const TPoint point{event.x, event.y};
    top->ClearMouseListChanged();
    std::vector<TWindow*> walk(top->GetMouseWindows().begin(), top->GetMouseWindows().end());
    for (size_t at = 0; at < walk.size(); ++at) {
        TWindow* window = walk[at];
        if (!Contains(window->GetScreenRect(), point) && mouseMode == 0) {
            window->OnMouseLeave();
            if (!top->HasMouseWindow(window)) {
                if (GetTopModal() != top) {
                    return false;
                }
                continue;
            }
        }
        TEvent copy = event;
        if (event.kind != kEventMouseMove || mouseMode == 0) {
            TPoint local = point;
            window->ScreenToClient(local);
            copy.x = local.x;
            copy.y = local.y;
        }
        if (window->HandleEvent(copy, false) || GetTopModal() != top) {
            return true;
        }
        if (top->IsMouseListChanged()) {
            top->ClearMouseListChanged();
            DropDeparted(walk, at + 1, top);
        }
    }
    return false;
}

bool TWindowManager::OfferToOverlays(const TEvent& event) {
    const TPoint point{event.x, event.y};
    std::vector<TWindow*> overlays(overlayWindows_.begin(), overlayWindows_.end());
    for (TWindow* overlay : overlays) {
        if (!overlay->HasFlags(kWindowEnabled | kWindowVisible)) {
            continue;
        }
        TPoint local = point;
        overlay->ScreenToClient(local);
        TWindow* target = overlay->FindWindowAt(local, -1);
        TPoint inTarget = point;
        target->ScreenToClient(inTarget);
        TEvent copy = event;
        copy.x = inTarget.x;
        copy.y = inTarget.y;
        if (target->HandleEvent(copy, false)) {
            SetLastHitWindow(target);
            DispatchQueuedMessages();
            return true;
        }
    }
    return false;
}

void TWindowManager::HandleMouse(TModalWindow* top, const TEvent& event) {
    const int mouseMode = MouseMode();
    if (OfferToMouseWindows(top, event, mouseMode)) {
        return;
    }
    if (event.kind == kEventMouseMove && mouseMode == 1) {
        return;
    }
    if (OfferToOverlays(event)) {
        return;
    }
    // Handlers may have popped or pushed modal windows meanwhile.
    top = GetTopModal();
    bool handled = false;
    if (top != nullptr) {
        TPoint local{event.x, event.y};
        top->ScreenToClient(local);
        TWindow* target = top->FindWindowAt(local, -1);
        SetLastHitWindow(target);
        TPoint inTarget{event.x, event.y};
        target->ScreenToClient(inTarget);
        TEvent copy = event;
        copy.x = inTarget.x;
        copy.y = inTarget.y;
        handled = target->HandleEvent(copy, false);
    }
    if (!handled && event.kind == kEventLeftButtonUp) {
        PostMessage(std::make_unique<TMessage>(TMessage::kPressAnyKey, kMouseUpMessage, nullptr));
    }
    DispatchQueuedMessages();
}

void TWindowManager::HandleKey(TModalWindow* top, const TEvent& event) {
    if (focusWindow_ != nullptr) {
        const bool handled = focusWindow_->HandleEvent(event, false);
        if (!handled && event.kind == kEventKeyDown) {
            const TString name =
                event.detail < 0
                    ? TString(kKeyMessagePrefix) + GetKeyName(event.detail)
                    : TString(kCharMessagePrefix) + TString(static_cast<TCodePoint>(event.detail));
            PostMessage(std::make_unique<TMessage>(TMessage::kPressAnyKey, name, nullptr));
        }
    } else {
        top->HandleEvent(event, false);
    }
    DispatchQueuedMessages();
}

void TWindowManager::Shutdown() {
    messageListeners_.clear();
    while (!modalStack_.empty()) {
        PopModal();
    }
    FlushPendingDestroys();
    while (!overlayWindows_.IsEmpty()) {
        TWindow* overlay = *overlayWindows_.begin();
        overlayWindows_.Erase(overlayWindows_.begin());
        delete overlay;
    }
    messageQueue_.clear();
}

}  // namespace KS50
