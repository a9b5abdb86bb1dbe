// TWindowManager: the one object that owns the window system at run time: the stack of modal
// windows (the root screen at the bottom), the keyboard focus, the windows waiting for
// deferred destruction, the overlay windows, the queue of framework messages and the window
// script. The platform record makes it; the game's update, draw and event callbacks step it.
#pragma once

#include <deque>
#include <list>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/script/lua_bindable.h"
#include "core/text/string.h"
#include "core/window/window.h"

namespace KS50 {

class TLuaFunction;
class TMessage;
class TModalWindow;
class TTask;
class TTexture;
class TWindowScript;
struct TEvent;

// Asked first for every message that has no target window.
class TWindowMessageListener {
public:
    virtual ~TWindowMessageListener() = default;
    // True when the listener consumed the message.
    virtual bool OnMessage(TMessage* message) = 0;
};

// Answers the hover events that reach a window.
class TWindowHoverHandler {
public:
    virtual ~TWindowHoverHandler() = default;
    virtual bool OnHover(TWindow* window, const TPoint& point) = 0;
};

// The message a window is offered: a message a script posted is offered as the script's own
// message object, which its wrapper keeps alive.
TMessage* OfferedMessage(TMessage* message);

class TWindowManager : public TLuaBindable {
public:
    // Windows that keep answering each other's messages must not freeze the game: one
    // dispatch delivers at most this many, the rest wait for the next.
    static constexpr int kMaxMessagesPerDispatch = 10000;

    TWindowManager();
    virtual ~TWindowManager();

    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    // The one window manager, or null.
    static TWindowManager* Get();

    // Installs the window script. It is stepped every frame by the platform's task list,
    // which then owns it; without a platform the manager keeps it.
    void SetScript(std::unique_ptr<TWindowScript> script);
    TWindowScript* GetScript() const { return windowScript_; }
    // Whether window scripts translate their labels through the string table; returns the
    // previous value. False without a script.
    bool SetScriptFlag(bool translate);
    // Makes a window class creatable from descriptions under the type name.
    void RegisterWindowType(const TString& typeName, TWindowClassId classId);
    // Runs a window description file with `parent` as the parent of the windows it makes.
    // False when the file is missing or fails (an error, a stop): a modal window of the stack
    // (not the root screen) given as the parent is then closed again, with what the file put
    // above it, and the log says so.
    bool CreateWindowsFromFile(TWindow* parent, const TString& fileName);

    // Installs the root screen at the bottom of the modal stack.
    void SetRootWindow(TModalWindow* window);
    TWindow* GetRootWindow() const { return rootWindow_; }

    // A window pushed while windows kept on top are up goes beneath them before the next
    // frame is drawn or takes input; until then (as the code that pushed it fills it) it is
    // the top modal window.
    void PushModal(TModalWindow* window);
    void PopModal();
    // Pops modal windows down to and including the one whose name or id text is `name` (a
    // window kept on top: its id text). The root screen is never popped this way, and windows
    // kept on top above it stay.
    void PopModalWindow(const TString& name);
    // Pops the modal windows above `modal` but those kept on top; nothing when `modal` is not
    // in the stack.
    void PopModalsAbove(TModalWindow* modal);
    TModalWindow* GetTopModal() const;
    // The window scripts build in and act on: the topmost modal window not kept on top (the
    // top one when all are).
    TModalWindow* GetScriptModal() const;

    // Returns whether the focus window changed.
    bool SetFocus(TWindow* window);
    TWindow* GetFocus() const { return focusWindow_; }

    void Invalidate() { redrawNeeded_ = true; }
    bool IsRedrawNeeded() const { return redrawNeeded_; }

    // Condemns a window: it stays alive until the next FlushPendingDestroys.
    void SafeDestroyWindow(TWindow* window);
    void FlushPendingDestroys();
    // Every window's destructor reports here.
    void OnWindowDestroyed(TWindow* window);
    // A modal window's destructor reports here before its lists go.
    void OnModalDestroying(TModalWindow* window);

    // Messages: the manager owns what it is given.
    void PostMessage(std::unique_ptr<TMessage> message);
    void DispatchQueuedMessages();
    // Hands a message (and an optional function) to the window script.
    int OnScriptMessage(std::unique_ptr<TMessage> message, TLuaFunction* function);
    int GetQueuedMessageCount() const { return static_cast<int>(messageQueue_.size()); }
    void AddMessageListener(std::unique_ptr<TWindowMessageListener> listener);

    // Overlay windows are drawn over every modal window and offered the mouse before it.
    // The manager owns them.
    void AddOverlayWindow(TWindow* window);
    void SetHoverHandler(TWindowHoverHandler* handler) { hoverHandler_ = handler; }
    TWindowHoverHandler* GetHoverHandler() const { return hoverHandler_; }
    void SetScreenOverlay(const std::shared_ptr<TTexture>& texture) { screenOverlay_ = texture; }
    const std::shared_ptr<TTexture>& GetScreenOverlay() const { return screenOverlay_; }
    // Debug aid: a yellow outline around the window that took the last mouse event.
    void SetOutlineHitWindow(bool on) { outlineHitWindow_ = on; }
    TWindow* GetLastHitWindow() const { return lastHitWindow_; }

    // The per-frame steps: the platform's task list in the update and in the draw phase,
    // then the top modal window's. False when there is nothing to do the step for.
    bool Update(float elapsedSeconds = 0.0f);
    bool Draw();
    // Delivers one input event to the windows.
    void HandleEvent(const TEvent& event);

    // Tears the window tree down: pops every modal window and deletes the condemned ones.
    void Shutdown();

    // While set, the window procedure drops every mouse-button and wheel message.
    void SetBlockClicks(bool block) { blockClicks_ = block; }
    bool GetBlockClicks() const { return blockClicks_; }
    void SetAcceptEarlyClicks(bool accept) { acceptEarlyClicks_ = accept; }
    bool GetAcceptEarlyClicks() const { return acceptEarlyClicks_; }
    void SetTopModalOnly(bool on) { topModalOnly_ = on; }

private:
    // The window on top of the stack: the one beneath lets go of the mouse and its clock
    // stops; the new one takes the focus.
    void PutOnTop(TModalWindow* window);
    // Takes a window out of the stack without closing it: the one above it stands on the one
    // beneath.
    void TakeOutOfStack(TModalWindow* window);
    // Takes the windows kept on top that stand above `modal` (and are not it) out of the stack,
    // topmost first; null: all of them.
    std::vector<TModalWindow*> TakeKeptOnTop(TModalWindow* modal);
    // Takes the windows above `modal` (`only_kept`: those kept on top) out of the stack,
    // topmost first.
    std::vector<TModalWindow*> TakeAbove(TModalWindow* modal, bool only_kept = false);
    // Puts windows taken out with TakeKeptOnTop or TakeAbove back on top, in their order.
    void PutBackOnTop(const std::vector<TModalWindow*>& kept);
    // Raises the windows kept on top over any window pushed after them.
    void RaiseKeptOnTop();
    void DrawModalWindows(int mode);
    void DrawHitOutline();
    void DeliverMessage(std::unique_ptr<TMessage> message);
    // Removes the window from the mouse lists of the top modal window and its ancestors.
    void ForgetMouseWindow(TWindow* window);
    void SetLastHitWindow(TWindow* window);
    void HandleLeave(TModalWindow* top);
    // The windows holding the mouse; true when one of them finished the event.
    bool OfferToMouseWindows(TModalWindow* top, const TEvent& event, int mouseMode);
    bool OfferToOverlays(const TEvent& event);
    void HandleMouse(TModalWindow* top, const TEvent& event);
    void HandleKey(TModalWindow* top, const TEvent& event);

    std::shared_ptr<TTexture> screenOverlay_;
    TWindow* rootWindow_ = nullptr;
    bool stopDrawing_ = false;
    int lastDrawTime_ = 0;
    std::list<TModalWindow*> modalStack_;  // owned; front = top
    TWindowList pendingDestroys_;          // owned
    // The same windows, so that asking whether one is condemned does not walk the list: a
    // script can condemn thousands between two frames.
    std::unordered_set<TWindow*> pendingSet_;
    TWindowList overlayWindows_;  // owned
    bool acceptEarlyClicks_ = false;
    bool blockClicks_ = false;
    bool topModalOnly_ = false;
    bool redrawNeeded_ = true;
    bool outlineHitWindow_ = false;
    TWindow* lastHitWindow_ = nullptr;
    TWindow* focusWindow_ = nullptr;
    TWindowScript* windowScript_ = nullptr;
    std::deque<std::unique_ptr<TMessage>> messageQueue_;
    std::vector<std::unique_ptr<TWindowMessageListener>> messageListeners_;
    TWindowHoverHandler* hoverHandler_ = nullptr;
    std::unique_ptr<TTask> ownedScript_;  // only while no platform task list took it
};

// Asks the window manager, if there is one, to draw the screen again.
void InvalidateScreen();

}  // namespace KS50
