#include "core/window/window_script.h"

#include <lua.hpp>

#include "core/script/lua_bind.h"
#include "core/script/lua_function.h"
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

// Lua text that moves a pushed global into the script's queue; the library reads the queues.
constexpr const char* kQueueMessage =
    "table.insert(gMessageQueue,gMessageToQueue); gMessageToQueue=nil;";
constexpr const char* kQueueCommand =
    "table.insert(gCommandQueue,gMessageCommand); gMessageCommand=nil;";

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

namespace KS50 {

void TWindowScript::PushParentWindow(TWindow* window) {
    parentStack_.push_back(window);
}

void TWindowScript::PopParentWindow() {
    if (!parentStack_.empty()) {
        parentStack_.pop_back();
    }
}

void TWindowScript::ResetParents(TWindow* window) {
    parentStack_.clear();
    parentStack_.push_back(window);
}

TWindow* TWindowScript::GetParentWindow() const {
    return parentStack_.empty() ? nullptr : parentStack_.back();
}

bool TWindowScript::DeliverMessage(std::unique_ptr<TMessage> message, TLuaFunction* function) {
    lua_State* state = GetState();
    if (message != nullptr) {
        if (message->IsKindOf(TLuaMessageWrapper::ClassId())) {
            // The script gets back the very object it posted.
            static_cast<TLuaMessageWrapper*>(message.get())->PushOn(state);
        } else {
            PushMessage(state, std::move(message));
        }
        lua_setfield(state, LUA_GLOBALSINDEX, "gMessageToQueue");
        DoLuaString(kQueueMessage);
    }
    if (function != nullptr) {
        function->PushOn(state);
        lua_setfield(state, LUA_GLOBALSINDEX, "gMessageCommand");
        DoLuaString(kQueueCommand);
    }
    return true;
}

void TWindowScript::RegisterWindowType(const TString& typeName, TWindowClassId classId) {
    windowTypes_[typeName] = classId;
}

TWindowClassId TWindowScript::FindWindowType(const TString& typeName) const {
    auto found = windowTypes_.find(typeName);
    return found != windowTypes_.end() ? found->second : nullptr;
}

}  // namespace KS50
