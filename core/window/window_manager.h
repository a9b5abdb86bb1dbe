// TWindowManager: the one object that owns the window system at run time: the stack of modal
// windows (the root screen at the bottom), the keyboard focus, the windows waiting for
// deferred destruction and the window script. The platform record makes it; the game's
// update and draw callbacks step it once per frame.
#pragma once

#include <list>
#include <memory>

namespace KS50 {

class TModalWindow;
class TTask;
class TWindow;
class TWindowScript;

class TWindowManager {
public:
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
    bool SetUseStringTable(bool use);

    // Installs the root screen at the bottom of the modal stack.
    void SetRootWindow(TModalWindow* window);
    TWindow* GetRootWindow() const { return rootWindow_; }

    void PushModal(TModalWindow* window);
    void PopModal();
    TModalWindow* GetTopModal() const;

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

    // The per-frame steps: the platform's task list in the update and in the draw phase,
    // then the top modal window's. False when there is nothing to do the step for.
    bool Update(float elapsedSeconds = 0.0f);
    bool Draw();

    // Tears the window tree down: pops every modal window and deletes the condemned ones.
    void Shutdown();

    // While set, the window procedure drops every mouse-button and wheel message.
    void SetBlockClicks(bool block) { blockClicks_ = block; }
    bool GetBlockClicks() const { return blockClicks_; }
    void SetAcceptEarlyClicks(bool accept) { acceptEarlyClicks_ = accept; }
    bool GetAcceptEarlyClicks() const { return acceptEarlyClicks_; }
    void SetTopModalOnly(bool on) { topModalOnly_ = on; }

private:
    void DrawModalWindows(int mode);

    TWindow* rootWindow_ = nullptr;
    bool stopDrawing_ = false;
    int lastDrawTime_ = 0;
    std::list<TModalWindow*> modalStack_;  // owned; front = top
    std::list<TWindow*> pendingDestroys_;  // owned
    bool acceptEarlyClicks_ = false;
    bool blockClicks_ = false;
    bool topModalOnly_ = false;
    bool redrawNeeded_ = true;
    TWindow* focusWindow_ = nullptr;
    TWindowScript* windowScript_ = nullptr;
    std::unique_ptr<TTask> ownedScript_;  // only while no platform task list took it
};

}  // namespace KS50
