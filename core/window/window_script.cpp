#include "core/window/window_script.h"

#include <lua.hpp>

#include "core/script/lua_bind.h"
#include "core/window/message.h"
#include "core/window/platform_services.h"

namespace KS50 {

namespace {

// The application object is looked up at each call, not bound: the script may outlive it
// during shutdown, and tests run scripts without one.
int RandRange(int low, int high) {
    TPlatformServices* platform = TPlatformServices::Get();
    return platform != nullptr ? platform->RandomRange(low, high) : low;
}

float RandFloat() {
    TPlatformServices* platform = TPlatformServices::Get();
    return platform != nullptr ? platform->RandomFloat() : 0.0f;
}

bool StringToClipboard(TString text) {
    TPlatformServices* platform = TPlatformServices::Get();
    return platform != nullptr && platform->SetClipboardText(text);
}

template <typename Function>
void SetGlobal(lua_State* state, const char* name, Function function) {
    PushFunctionClosure(state, function);
    lua_setfield(state, LUA_GLOBALSINDEX, name);
}

}  // namespace

TWindowScript::TWindowScript(lua_State* state) : TScript(state) {
    RegisterLuaApi();
    CreateMessageMetatable(GetMainState());
}

TWindowScript::~TWindowScript() = default;

void TWindowScript::RegisterLuaApi() {
    lua_State* state = GetState();
    SetGlobal(state, "RandRange", &RandRange);
    SetGlobal(state, "RandFloat", &RandFloat);
    SetGlobal(state, "StringToClipboard", &StringToClipboard);
}

bool TWindowScript::SetTranslateLabels(bool translate) {
    const bool previous = translateLabels_;
    translateLabels_ = translate;
    return previous;
}

}  // namespace KS50
