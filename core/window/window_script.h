// TWindowScript: the one Lua context in which window descriptions run and dialogs are driven.
// The application object makes it at start-up and hands it to the window manager; it
// registers the window Lua API in its state.
#pragma once

#include "core/script/script.h"

namespace KS50 {

class TWindowScript : public TScript {
public:
    // state: an existing Lua state, or null for a new one.
    explicit TWindowScript(lua_State* state = nullptr);
    ~TWindowScript() override;

    // Whether window labels are translated through the string table; returns the previous
    // value.
    bool SetTranslateLabels(bool translate);
    bool GetTranslateLabels() const { return translateLabels_; }

private:
    void RegisterLuaApi();

    bool translateLabels_ = false;
};

}  // namespace KS50
