// TWindowScript: the one Lua context in which window descriptions run and dialogs are driven.
// The application object makes it at start-up and hands it to the window manager; it
// registers the window Lua API in its state.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/script/script.h"
#include "core/window/window.h"

namespace KS50 {

class TLuaFunction;
class TMessage;

class TWindowScript : public TScript {
public:
    // state: an existing Lua state, or null for a new one.
    explicit TWindowScript(lua_State* state = nullptr);
    ~TWindowScript() override;

    // Whether window labels are translated through the string table; returns the previous
    // value.
    bool SetTranslateLabels(bool translate);
    bool GetTranslateLabels() const { return translateLabels_; }

    // The windows a description makes are adopted by the innermost parent window.
    void PushParentWindow(TWindow* window);
    void PopParentWindow();
    // Only `window` (or nothing) is parent now: the top modal window changed.
    void ResetParents(TWindow* window);
    TWindow* GetParentWindow() const;

    // Queues a message (ownership passes to the script) and an optional function (the caller
    // keeps it) for the script's message loop; always true.
    bool DeliverMessage(std::unique_ptr<TMessage> message, TLuaFunction* function);

    // Makes a window class creatable from descriptions under the type name.
    void RegisterWindowType(const TString& typeName, TWindowClassId classId);
    // The class registered under the name, or null.
    TWindowClassId FindWindowType(const TString& typeName) const;

private:
    void RegisterLuaApi();

    bool translateLabels_ = false;
    std::vector<TWindow*> parentStack_;  // not owned
    std::map<TString, TWindowClassId> windowTypes_;
};

}  // namespace KS50
