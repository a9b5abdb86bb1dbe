#include "core/window/window_script.h"

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/assets/asset_loader.h"
#include "core/debug/log.h"
#include "core/script/coroutine_library.h"
#include "core/render/renderer.h"
#include "core/script/builtin_chunks.h"
#include "core/script/lua_bind.h"
#include "core/script/lua_file_loader.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script_number.h"
#include "core/script/script_waits.h"
#include "core/settings/settings.h"
#include "core/settings/settings_flag.h"
#include "core/text/format.h"
#include "core/text/string_table.h"
#include "core/time/app_time.h"
#include "core/render/texture.h"
#include "core/sound/sound.h"
#include "core/sound/sound_instance.h"
#include "core/window/button.h"
#include "core/window/image_control.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/platform_services.h"
#include "core/window/slider.h"
#include "core/window/text_control.h"
#include "core/window/text_edit.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"

namespace KS50 {

namespace {

constexpr const char* kLibraryFile = "gScreenInit.lua";
constexpr const char* kLibraryChunk = "gScreenInit";
constexpr const char* kTypeFactoryFile = "windowtypes.lua";

// Fixed Lua texts that move a pushed global into the script's queues; compiled once.
constexpr const char* kQueueMessage =
    "table.insert(gMessageQueue,gMessageToQueue); gMessageToQueue=nil;";
constexpr const char* kQueueCommand =
    "table.insert(gCommandQueue,gMessageCommand); gMessageCommand=nil;";

constexpr std::uint32_t kPendingInit = kWindowInitPending | kWindowPostInitPending;

// Texts the API answers about windows it cannot read.
constexpr const char* kNotFound = "_is_not_found";
constexpr const char* kNotALabel = "_is_not_a_TText_window_or_TButton";

// The Lua names this script binds to itself; cleared before it dies.
const char* const kBoundGlobals[] = {
    "LoaderReset",       "_Load",
    "_Unload",           "PostCreate",
    "SetCommand",        "SetWindowName",
    "DoSelectLayer",     "PopWindow",
    "RealSetFocus",      "HandleGetMessage",
    "GenericCreate",     "CreateCloseMessage",
    "_StartMovie",       "_IsMoviePlaying",
    "IsMovieReady",      "StopMovie",
    "_GetMovieVariable", "_SetMovieVariable",
    "DestroyWindow",     "DoFitToChildren",
};

// Raises when the script has died: called first, before any C++ object lives.
TWindowScript* Self(lua_State* state) {
    return lua_bind::BoundObject<TWindowScript>(state);
}

// The modal window the API acts on: the top one, less a notice kept on top, which only its own
// description reaches while it builds in it (a scene's script setting "button1" or clearing
// the top window must not touch the notice the player has to answer).
TModalWindow* TopModal() {
    TWindowManager* manager = TWindowManager::Get();
    TModalWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
    if (top == nullptr || !top->IsKeptOnTop()) {
        return top;
    }
    TWindowScript* script = manager->GetScript();
    TWindow* parent = script != nullptr ? script->GetParentWindow() : nullptr;
    return parent != nullptr && parent->GetOwnModal() == top ? top : manager->GetScriptModal();
}

TWindow* FindInTopModal(const TString& name) {
    TModalWindow* top = TopModal();
    return top != nullptr ? top->FindNamed(name) : nullptr;
}

// The first window of the name found from the top modal window or, failing that, from each
// of its ancestors in turn.
TWindow* FindFromTopModalUp(const TString& name) {
    for (TWindow* from = TopModal(); from != nullptr; from = from->GetParent()) {
        if (TWindow* found = from->FindNamed(name)) {
            return found;
        }
    }
    return nullptr;
}

// --- The API functions that need no script ---

int RandRange(int low, int high) {
    TPlatformServices* platform = TPlatformServices::Get();
    return platform != nullptr ? platform->RandomRange(low, high) : low;
}

float RandFloat() {
    TPlatformServices* platform = TPlatformServices::Get();
    return platform != nullptr ? platform->RandomFloat() : 0.0f;
}

TString GetLabel(TString name) {
    if (TopModal() == nullptr) {
        return TString();
    }
    TWindow* window = FindInTopModal(name);
    if (window == nullptr) {
        return name + kNotFound;
    }
    if (TText* text = CastToText(window)) {
        return text->GetText();
    }
    if (TButton* button = CastToButton(window)) {
        return button->GetLabel();
    }
    return name + kNotALabel;
}

void RegisterHotkey(TString key, TString button) {
    TModalWindow* top = TopModal();
    if (!key.IsEmpty() && top != nullptr) {
        top->SetHotKey(key, button);
    }
}

void SetLabel(TString name, TString text) {
    TWindow* window = FindInTopModal(name);
    if (TText* label = CastToText(window)) {
        label->SetText(text);
    } else if (TButton* button = CastToButton(window)) {
        button->SetLabel(text);
    }
}

TString TagHotKey(TString key, TString label, TString /*ignored*/) {
    const std::string keyText = key.CStr();
    if (keyText.empty()) {
        return label;
    }
    const unsigned char wanted =
        static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(keyText.back())));
    const std::string text = label.CStr();
    for (size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) == wanted) {
            const std::string tagged =
                text.substr(0, i) + "<u>" + text[i] + "</u>" + text.substr(i + 1);
            return TString(tagged.c_str(), static_cast<int>(tagged.size()));
        }
    }
    return label;
}

void SetBitmap(TString name, TString image, float scale) {
    if (TImage* picture = CastToImage(FindInTopModal(name))) {
        picture->SetImage(TTexture::Get(image), scale);
    }
}

void SetPosition(TString name, int x, int y) {
    TWindow* window = FindInTopModal(name);
    if (window == nullptr || window->GetParent() == nullptr) {
        return;
    }
    int width = window->GetWidth();
    int height = window->GetHeight();
    window->ResolveAxis(x, width, &TWindow::GetWidth, false, false);
    window->ResolveAxis(y, height, &TWindow::GetHeight, false, false);
    window->SetPosition(x, y);
}

// The voice is not kept: it plays to its end on its own.
void PlaySound(TString name) {
    if (std::shared_ptr<TSound> sound = LoadSound(name, false)) {
        sound->Play(false, 0.0f);
    }
}

void FillRect(TLuaTable* rect, TLuaTable* color) {
    TRenderer* renderer = TRenderer::Get();
    TWindowManager* manager = TWindowManager::Get();
    if (renderer == nullptr || manager == nullptr || manager->GetRootWindow() == nullptr) {
        return;
    }
    // Corners far off any screen still clip to it; the bound keeps the rectangle's sums in
    // range. Channels run from 0 to 1.
    constexpr int kMaxCoordinate = 1 << 20;
    int corners[4];
    float channels[4];
    for (int i = 0; i < 4; ++i) {
        corners[i] = ScriptInt(rect->GetNumberAt(i + 1, 0), -kMaxCoordinate, kMaxCoordinate, 0,
                               "FillRect corner");
        channels[i] =
            ScriptFloat(color->GetNumberAt(i + 1, 0), 0.0f, 1.0f, 0.0f, "FillRect colour");
    }
    TRect area(corners[0], corners[1], corners[2], corners[3]);
    TRect clip;
    clip.Intersect(area, manager->GetRootWindow()->GetRect());
    const TColor fill(channels[0], channels[1], channels[2], channels[3]);
    renderer->PushClipRect(clip);
    renderer->FillRect(clip, fill, nullptr);
    renderer->PopClipRect();
}

int GetTimer(lua_State* state) {
    lua_pushnumber(state, static_cast<unsigned>(GetAppTime()));
    return 1;
}

TString GetConfig(TString key, TString fallback) {
    return TSettings::Get(key, fallback);
}

bool IsEnabled(TString key) {
    return settings_flag(key);
}

bool SetWindowVisible(TString name, bool visible) {
    TWindow* window = FindFromTopModalUp(name);
    if (window == nullptr) {
        return false;
    }
    if (visible) {
        window->SetFlags(window->GetFlags() | kWindowVisible);
    } else {
        window->SetFlags(window->GetFlags() & ~kWindowVisible);
        if (window->IsKindOf(TButton::ClassId())) {
            window->OnMouseLeave();  // back to its normal look when it shows again
        }
    }
    InvalidateScreen();
    return true;
}

bool GetButtonToggleState(TString name) {
    TButton* button = CastToButton(FindFromTopModalUp(name));
    return button != nullptr && button->IsOn();
}

void SetButtonToggleState(TString name, bool on) {
    for (TWindow* from = TopModal(); from != nullptr; from = from->GetParent()) {
        if (TButton* button = CastToButton(from->FindNamed(name))) {
            button->SetToggleState(on);
        }
    }
}

bool StringToClipboard(TString text) {
    TPlatformServices* platform = TPlatformServices::Get();
    return platform != nullptr && platform->SetClipboardText(text);
}

void UpdateWindow() {
    InvalidateScreen();
}

TString PushModal(TString name) {
    TWindowManager* manager = TWindowManager::Get();
    if (manager == nullptr) {
        return TString();
    }
    auto* window = new TModalWindow();  // owned by its parent, or by the stack as the root
    window->SetName(name);
    manager->PushModal(window);
    return window->GetIdString();
}

void ClearModalChildren() {
    TModalWindow* top = TopModal();
    TWindowManager* manager = TWindowManager::Get();
    if (top == nullptr) {
        return;
    }
    top->ClearTasks();
    std::vector<TWindow*> children(top->GetChildren().begin(), top->GetChildren().end());
    for (TWindow* child : children) {
        // A notice kept on top stands on it as a child: it is no content of this window.
        if (child->IsKindOf(TModalWindow::ClassId())) {
            continue;
        }
        top->OrphanChild(child);
        manager->SafeDestroyWindow(child);
    }
    top->SetSize(0, 0);
    top->SetPosition(0, 0);
}

int GetWindowDepth() {
    int depth = 0;
    for (TWindow* window = TopModal(); window != nullptr; window = window->GetParent()) {
        ++depth;
    }
    return depth;
}

// By name or by the id text PushModal returned: close messages carry ids.
void DoPopModal(TString name) {
    if (TWindowManager* manager = TWindowManager::Get()) {
        manager->PopModalWindow(name);
    }
}

int CreateNamedMessage(lua_State* state) {
    // Made in a statement of its own: the name's temporary is gone before a push can raise.
    std::unique_ptr<TMessage> message =
        std::make_unique<TMessage>(lua_get_int(state, 1), lua_get_tstring(state, 2), nullptr);
    PushMessage(state, std::move(message));
    return 1;
}

TString GetString(TString key, TString a1, TString a2, TString a3, TString a4, TString a5) {
    if (key.CStr()[0] == '#') {
        return TString(key.CStr() + 1);
    }
    TPlatformServices* platform = TPlatformServices::Get();
    const TStringTable* table = platform != nullptr ? platform->GetStringTable() : nullptr;
    if (table == nullptr) {
        return key;
    }
    return table->GetString(key, a1, a2, a3, a4, a5);
}

bool ImageLoaded(TString name) {
    TImage* picture = CastToImage(FindInTopModal(name));
    return picture != nullptr && picture->GetTexture() != nullptr;
}

template <typename Function>
void SetGlobal(lua_State* state, const char* name, Function function) {
    PushFunctionClosure(state, function);
    lua_setfield(state, LUA_GLOBALSINDEX, name);
}

// Calls its second argument with the arguments after it as a call of its own into the script,
// with its first (nil, or a function) as the handler: an error, or a stop for its time, ends
// there, and the window library's code that called it goes on to put its windows right. Answers
// true and the call's results, or false and the error.
int RunProtected(lua_State* state) {
    luaL_checkany(state, 2);
    const int handler = lua_isnil(state, 1) ? 0 : 1;
    if (handler != 0) {
        // The call may wait (a command in the message loop), its error handler never.
        GuardErrorHandler(state, handler);
    }
    const int status = CallWaitableEntry(state, lua_gettop(state) - 2, LUA_MULTRET, handler,
                                         TWaitableEntry::kOwnCall);
    if (status == LUA_ERRMEM && handler != 0) {
        // Lua hands a lack of memory to no handler: told here, for the handler's sake.
        Log(Format("Lua error: %s", lua_tostring(state, -1)));
    }
    lua_remove(state, 1);  // the handler
    return ProtectedCallResults(state, status);
}

void SetRawGlobal(lua_State* state, const char* name, lua_CFunction function, TLuaBindable* self) {
    if (self != nullptr) {
        PushBoundFunction(state, self, function);
    } else {
        lua_pushcfunction(state, function);
    }
    lua_setfield(state, LUA_GLOBALSINDEX, name);
}

}  // namespace

TWindowScript::TWindowScript(lua_State* state) : TScript(state) {
    RegisterLuaApi();
    CompileFixedTexts();
    RegisterWindowType("Slider", TSlider::ClassId());
    RegisterWindowType("Bitmap", TImage::ClassId());
    RegisterWindowType("Button", TButton::ClassId());
    RegisterWindowType("Text", TText::ClassId());
    RegisterWindowType("TextEdit", TTextEdit::ClassId());
    RegisterWindowType("Window", TWindow::ClassId());
    CreateMessageMetatable(GetMainState());
    LoadLibrary();
}

TWindowScript::~TWindowScript() {
    // A waiting coroutine is unwound first: native frames on its stack still use our members.
    EndCoroutine();
    StopMovie();
    lua_State* state = GetMainState();
    lua_gc(state, LUA_GCCOLLECT, 0);
    for (const char* name : kBoundGlobals) {
        lua_pushnil(state);
        SetGlobalRaw(state, name);
    }
    for (int reference : {queueMessageText_, queueCommandText_, typeFactory_}) {
        luaL_unref(state, LUA_REGISTRYINDEX, reference);
    }
    parentStack_.clear();
    windowTypes_.clear();
}

void TWindowScript::RegisterLuaApi() {
    lua_State* state = GetMainState();
    auto member = [state, this](const char* name, auto function) {
        PushMemberClosure(state, this, function);
        lua_setfield(state, LUA_GLOBALSINDEX, name);
    };
    SetGlobal(state, "RandRange", &RandRange);
    SetGlobal(state, "RandFloat", &RandFloat);
    member("LoaderReset", &TWindowScript::LoaderReset);
    member("_Load", &TWindowScript::Load);
    member("_Unload", &TWindowScript::Unload);
    member("PostCreate", &TWindowScript::PostCreate);
    SetGlobal(state, "GetLabel", &GetLabel);
    SetGlobal(state, "_RegisterHotkey", &RegisterHotkey);
    SetGlobal(state, "SetLabel", &SetLabel);
    SetGlobal(state, "TagHotKey", &TagHotKey);
    SetGlobal(state, "_SetBitmap", &SetBitmap);
    SetGlobal(state, "SetPosition", &SetPosition);
    SetGlobal(state, "PlaySound", &PlaySound);
    SetRawGlobal(state, "SetCommand", &TWindowScript::SetCommand, this);
    SetRawGlobal(state, "_RunProtected", &RunProtected, nullptr);
    SetRawGlobal(state, "StripKeyFromLabel", &TWindowScript::StripKeyFromLabel, nullptr);
    member("SetWindowName", &TWindowScript::SetWindowName);
    SetGlobal(state, "FillRect", &FillRect);
    SetRawGlobal(state, "GetTimer", &GetTimer, nullptr);
    SetGlobal(state, "GetConfig", &GetConfig);
    SetGlobal(state, "IsEnabled", &IsEnabled);
    member("DoSelectLayer", &TWindowScript::DoSelectLayer);
    SetGlobal(state, "SetWindowVisible", &SetWindowVisible);
    SetGlobal(state, "GetButtonToggleState", &GetButtonToggleState);
    SetGlobal(state, "SetButtonToggleState", &SetButtonToggleState);
    member("PopWindow", &TWindowScript::PopWindow);
    member("RealSetFocus", &TWindowScript::RealSetFocus);
    SetGlobal(state, "StringToClipboard", &StringToClipboard);
    SetGlobal(state, "UpdateWindow", &UpdateWindow);
    SetGlobal(state, "PushModal", &PushModal);
    SetGlobal(state, "ClearModalChildren", &ClearModalChildren);
    SetGlobal(state, "GetWindowDepth", &GetWindowDepth);
    SetGlobal(state, "DoPopModal", &DoPopModal);
    SetRawGlobal(state, "HandleGetMessage", &TWindowScript::HandleGetMessage, this);
    SetRawGlobal(state, "GenericCreate", &TWindowScript::GenericCreate, this);
    SetRawGlobal(state, "CreateNamedMessage", &CreateNamedMessage, nullptr);
    SetRawGlobal(state, "CreateCloseMessage", &TWindowScript::CreateCloseMessage, this);
    SetRawGlobal(state, "PostMessage", &TWindowScript::PostMessage, nullptr);
    SetRawGlobal(state, "PostMessageToParent", &TWindowScript::PostMessageToParent, nullptr);
    SetGlobal(state, "_GetString", &GetString);
    member("_StartMovie", &TWindowScript::StartMovie);
    member("_IsMoviePlaying", &TWindowScript::IsMoviePlaying);
    member("IsMovieReady", &TWindowScript::IsMovieReady);
    member("StopMovie", &TWindowScript::StopMovie);
    member("_GetMovieVariable", &TWindowScript::GetMovieVariable);
    member("_SetMovieVariable", &TWindowScript::SetMovieVariable);
    SetGlobal(state, "ImageLoaded", &ImageLoaded);
    member("DestroyWindow", &TWindowScript::DestroyWindow);
    member("DoFitToChildren", &TWindowScript::DoFitToChildren);
}

void TWindowScript::CompileFixedTexts() {
    lua_State* state = GetMainState();
    auto compile = [state](const char* text, const char* chunkName) {
        if (LoadLuaText(state, text, std::strlen(text), chunkName) != 0) {
            Log(Format("Window script: the fixed text %s does not compile: %s", chunkName,
                       lua_tostring(state, -1)));
            lua_pop(state, 1);
            return LUA_NOREF;
        }
        return luaL_ref(state, LUA_REGISTRYINDEX);
    };
    queueMessageText_ = compile(kQueueMessage, kQueueMessage);
    queueCommandText_ = compile(kQueueCommand, kQueueCommand);

    typeFactory_ = LUA_NOREF;
    if (LoadBuiltinChunk(state, kTypeFactoryFile) == 0) {
        lua_pushcfunction(state, &TWindowScript::ReportBadDescription);
        if (lua_pcall(state, 1, 1, 0) == 0 && lua_isfunction(state, -1)) {
            typeFactory_ = luaL_ref(state, LUA_REGISTRYINDEX);
            return;
        }
    }
    Log(Format("Window script: the window-type factory failed: %s", lua_tostring(state, -1)));
    lua_pop(state, 1);
}

void TWindowScript::LoadLibrary() {
    lua_State* state = GetMainState();
    const int top = lua_gettop(state);
    if (LoadBuiltinChunk(state, kLibraryFile, kLibraryChunk) != 0 ||
        lua_pcall(state, 0, LUA_MULTRET, 0) != 0) {
        Log(Format("Window script: the window library failed: %s", lua_tostring(state, -1)));
    }
    lua_settop(state, top);
    GetGlobalRaw(state, "WaitForMessage");
    lua_Debug record;
    if (lua_isfunction(state, -1) && lua_getinfo(state, ">S", &record) != 0 &&
        IsFrameworkChunk(record.source)) {
        waitFirstLine_ = record.linedefined;
        waitLastLine_ = record.lastlinedefined;
    }
    lua_settop(state, top);
}

lua_State* TWindowScript::QueueState() const {
    return RunningState();
}

void TWindowScript::RunFixedText(int reference, const char* what) {
    lua_State* state = QueueState();
    const int top = lua_gettop(state);
    PushAlertHandler(state);
    lua_rawgeti(state, LUA_REGISTRYINDEX, reference);
    // The text reaches the script's globals and "table.insert" while the message it queues,
    // and whoever delivers it, wait on its end.
    TNativeReadScope read;
    if (!lua_isfunction(state, -1) || lua_pcall(state, 0, 0, top + 1) != 0) {
        Log(Format("Window script: %s failed", what));
    }
    lua_settop(state, top);
}

int TWindowScript::ReportBadDescription(lua_State* state) {
    Log(Format("Window description: %s needs a table, not a %s (%s)", lua_get_tstring(state, 1),
               luaL_typename(state, 2), ScriptPosition(state)));
    return 0;
}

// --- Parents ---

void TWindowScript::PushParentWindow(TWindow* window) {
    parentStack_.push_back(window);
}

void TWindowScript::PopParentWindow() {
    if (!parentStack_.empty()) {
        parentStack_.pop_back();
    }
}

void TWindowScript::ForgetWindow(TWindow* window) {
    auto below = [window](TWindow* entry) {
        for (TWindow* at = entry; at != nullptr; at = at->GetParent()) {
            if (at == window) {
                return true;
            }
        }
        return false;
    };
    parentStack_.erase(std::remove_if(parentStack_.begin(), parentStack_.end(), below),
                       parentStack_.end());
}

void TWindowScript::ResetParents(TWindow* window) {
    parentStack_.clear();
    parentStack_.push_back(window);
}

TWindow* TWindowScript::GetParentWindow() const {
    return parentStack_.empty() ? nullptr : parentStack_.back();
}

bool TWindowScript::SetTranslateLabels(bool translate) {
    const bool previous = translateLabels_;
    translateLabels_ = translate;
    return previous;
}

// --- Waiting, resuming, delivering ---

int TWindowScript::HandleGetMessage(lua_State* state) {
    TWindowScript* self = Self(state);
    if (TLuaThread::InNativeRead()) {
        return TLuaThread::RefuseWait(state);
    }
    if (!self->CanWait(state)) {
        // Checked before anything changes: a wait that cannot be leaves no schedule behind.
        return luaL_error(state, "HandleGetMessage waits only inside the script's coroutine");
    }
    // The library passes its own time-out on, nil included: nil waits like no argument.
    if (lua_gettop(state) == 1 && !lua_isnil(state, 1)) {
        const double milliseconds = lua_tonumber(state, 1);
        self->SetInterval(
            milliseconds > 0 && milliseconds < 2147483647.0 ? static_cast<int>(milliseconds) : 0,
            kModeFromNow);
    } else {
        self->Stop();  // only a message or a function wakes the script
    }
    self->scriptState_ = kWaiting;
    self->handleWaitPoint_ = WaitPointOf(state);
    GetGlobalRaw(state, "gYieldResult");
    return TScript::Yield(state, 1);
}

int TWindowScript::Resume(int argumentCount) {
    if (scriptState_ != kFinished) {
        scriptState_ = kRunning;
    }
    const int status = TScript::Resume(argumentCount);
    if (status != LUA_YIELD) {
        if (status != 0) {
            scriptState_ = kFinished;  // the error is logged; windows still draw and take input
            if (onFailure_ && GetActiveChild() == nullptr) {  // ended, not refused a resume
                onFailure_(GetFailure());
            }
        }
        return status;
    }
    lua_State* own = GetMainState();
    GetGlobalRaw(own, "gDeferredCommand");
    if (!lua_isfunction(own, -1)) {
        lua_pop(own, 1);
        if (scriptState_ != kWaiting) {
            // A yield of its own (Yield in a command): it gives the frame back and goes on at
            // the next one. The message loop's last wait may have unscheduled the script, and
            // messages are only queued while it is not waiting for one: nothing else would
            // ever resume it, and the window could not even be closed.
            SetInterval(0, kModeFromNow);
        }
        return status;
    }
    lua_pushnil(own);
    SetGlobalRaw(own, "gDeferredCommand");
    const int handler = lua_gettop(own);
    PushAlertHandler(own);
    lua_insert(own, handler);
    {
        // The command runs outside the coroutine while this resume waits on it.
        TNativeReadScope command;
        lua_pcall(own, 0, 1, handler);  // a failure leaves what the handler gave
    }
    lua_remove(own, handler);
    lua_xmove(own, GetState(), 1);
    return Resume(1);
}

bool TWindowScript::IsWaitingForMessage() const {
    if (scriptState_ != kWaiting || !IsYielded() || GetWaitPoint() != handleWaitPoint_) {
        return false;
    }
    // HandleGetMessage's caller, on the waiting thread, is the library's WaitForMessage: not
    // FlushMessages, which drops what each wait lets through, commands included. The function
    // is told by where the library defines it, read without a push onto the waiting stack.
    lua_Debug record;
    lua_State* waiting = handleWaitPoint_.state;
    return lua_getstack(waiting, 1, &record) != 0 && lua_getinfo(waiting, "S", &record) != 0 &&
           IsFrameworkChunk(record.source) && record.linedefined == waitFirstLine_ &&
           record.lastlinedefined == waitLastLine_;
}

bool TWindowScript::InjectFunction() {
    lua_State* inner = GetState();
    if (scriptState_ == kWaiting && IsYielded() && GetWaitPoint() == handleWaitPoint_) {
        lua_pushnil(inner);
        lua_insert(inner, -2);
        return Resume(2) == LUA_YIELD;
    }
    // Suspended elsewhere (a command's own yield, a nested coroutine), the script would take
    // a queued call only once its loop next has a message, while the native code that made
    // the call goes on now and reads what the call had not done yet (a file's tables). The
    // caller runs it now instead, beside the suspended coroutine; no wait could be inside.
    lua_pop(inner, 1);
    return false;
}

bool TWindowScript::PushMessageForLua(lua_State* state, std::unique_ptr<TMessage> message) {
    if (message->IsKindOf(TLuaMessageWrapper::ClassId())) {
        // The script gets back the very object it posted.
        static_cast<TLuaMessageWrapper*>(message.get())->PushOn(state);
        message.reset();
    } else {
        const int kind = message->GetKind();
        const TString name = message->GetName();
        if (!TryPushMessage(state, std::move(message))) {
            // Only a script that fills its state gets here; the message loop waits on.
            Log(Format("Window script: no memory for the message %d %s, dropped: %s", kind, name,
                       lua_tostring(state, -1)));
            lua_pop(state, 1);
            return false;
        }
    }
    // Kept and posted again later, a target could name a window freed meanwhile.
    if (TMessage* pushed = ToMessage(state, -1)) {
        pushed->SetTarget(nullptr);
    }
    return true;
}

bool TWindowScript::DeliverMessage(std::unique_ptr<TMessage> message, TLuaFunction* function) {
    if (scriptState_ == kWaiting && IsYielded()) {
        lua_State* inner = GetState();
        if (message == nullptr) {
            message = std::make_unique<TMessage>(TMessage::kCommandOnly, TString(), nullptr);
        }
        if (!PushMessageForLua(inner, std::move(message))) {
            return true;
        }
        int count = 1;
        if (function != nullptr) {
            function->PushOn(inner);
            ++count;
        }
        if (Resume(count) != LUA_YIELD) {
            scriptState_ = kFinished;
        }
        return true;
    }
    lua_State* state = QueueState();
    if (message != nullptr && PushMessageForLua(state, std::move(message))) {
        SetGlobalRaw(state, "gMessageToQueue");
        RunFixedText(queueMessageText_, kQueueMessage);
    }
    if (function != nullptr) {
        function->PushOn(state);
        SetGlobalRaw(state, "gMessageCommand");
        RunFixedText(queueCommandText_, kQueueCommand);
    }
    return true;
}

// --- Window types and creation ---

void TWindowScript::RegisterWindowType(const TString& typeName, TWindowClassId classId) {
    lua_State* state = QueueState();
    const int top = lua_gettop(state);
    lua_rawgeti(state, LUA_REGISTRYINDEX, typeFactory_);
    lua_push_tstring(state, typeName);
    if (lua_isfunction(state, -2) && lua_pcall(state, 1, 1, 0) == 0) {
        SetGlobalRaw(state, typeName.CStr());
    } else {
        Log(Format("Window script: no constructor for window type %s", typeName));
    }
    lua_settop(state, top);
    windowTypes_[typeName] = classId;
}

TWindowClassId TWindowScript::FindWindowType(const TString& typeName) const {
    auto found = windowTypes_.find(typeName);
    return found != windowTypes_.end() ? found->second : nullptr;
}

// Answers the depth of the parent stack before the window was pushed, which the library hands
// back to PopWindow however the description ended.
int TWindowScript::GenericCreate(lua_State* state) {
    TWindowScript* self = Self(state);
    lua_pushinteger(state, self->GetParentDepth());
    lua_insert(state, 1);
    const int results = self->CreateFromDescription(state);
    lua_settop(state, 1);
    return results;
}

// The description is at index 2, with the depth answered below it.
int TWindowScript::CreateFromDescription(lua_State* state) {
    if (!lua_istable(state, 2)) {
        Log(Format("GenericCreate: the description is a %s, not a table (%s)",
                   luaL_typename(state, 2), ScriptPosition(state)));
        return 1;
    }
    lua_settop(state, 2);
    TWindow* window = nullptr;
    {
        // The name dies here: what follows runs script code, which can raise past this frame.
        const TString typeName = TWindowStyle(state, 2).GetString("typename", TString());
        const TWindowClassId classId = FindWindowType(typeName);
        window = classId != nullptr ? CreateWindowFromClassId(classId) : nullptr;
        if (window == nullptr) {
            Log(Format("GenericCreate: no window type '%s' (%s); a plain window stands in",
                       typeName, ScriptPosition(state)));
        }
    }
    if (window == nullptr) {
        AddStandIn();
        return 1;
    }
    window->SetFlags(window->GetFlags() | kPendingInit);
    AddWindow(window);
    return 1;
}

bool TWindowScript::AddWindow(TWindow* window) {
    lua_State* state = RunningState();
    TWindow* parent = GetParentWindow();
    if (parent == nullptr) {
        Log(Format("Window script: no parent for a %s (%s)", window->GetClassName(),
                   ScriptPosition(state)));
        delete window;
        return false;
    }
    if (!parent->AdoptChild(window, true)) {
        // The parent has disposed of the refused window.
        AddStandIn();
        return false;
    }
    {
        TWindowStyle style(state, -1);
        window->Init(style);
    }
    PushParentWindow(window);
    SetDialogSize(window);
    return true;
}

// Keeps the parent stack balanced when no window of the description's own can be made: its
// children get a parent, and its closing PopWindow pops this one.
void TWindowScript::AddStandIn() {
    TWindow* parent = GetParentWindow();
    if (parent == nullptr) {
        return;
    }
    auto* standIn = new TWindow();
    standIn->SetFlags(standIn->GetFlags() | kPendingInit);
    if (!parent->AdoptChild(standIn, true)) {
        return;
    }
    TWindowStyle style(RunningState(), -1);
    standIn->Init(style);
    PushParentWindow(standIn);
    SetDialogSize(standIn);
}

// Set raw: a script's guard on its globals must not raise here, past the push of the window.
void TWindowScript::SetDialogSize(TWindow* window) {
    lua_State* state = RunningState();
    lua_pushliteral(state, "gDialogWidth");
    lua_pushinteger(state, window->GetWidth());
    lua_rawset(state, LUA_GLOBALSINDEX);
    lua_pushliteral(state, "gDialogHeight");
    lua_pushinteger(state, window->GetHeight());
    lua_rawset(state, LUA_GLOBALSINDEX);
}

void TWindowScript::PostCreate(TLuaTable* description, TString /*typeName*/) {
    TWindow* parent = GetParentWindow();
    if (parent != nullptr && description != nullptr) {
        TWindowStyle style(*description);
        parent->PostChildrenInit(style);
    }
}

// --- The API on the current parent ---

void TWindowScript::SetWindowName(TString name) {
    if (TWindow* parent = GetParentWindow()) {
        parent->SetName(name);
    }
}

void TWindowScript::DoSelectLayer(int layer) {
    TWindow* parent = GetParentWindow();
    if (parent != nullptr && parent->IsKindOf(TLayeredWindow::ClassId())) {
        static_cast<TLayeredWindow*>(parent)->SetLayer(layer);
    }
}

// With the depth GenericCreate answered, the stack goes back to it (the window's entry may be
// gone already, destroyed with its window); without one, the last entry goes.
void TWindowScript::PopWindow(int depth) {
    if (depth > 0) {
        if (parentStack_.size() > static_cast<size_t>(depth)) {
            parentStack_.resize(static_cast<size_t>(depth));
        }
    } else if (parentStack_.size() > 1) {
        parentStack_.pop_back();
    }
}

void TWindowScript::RealSetFocus(TString name) {
    TWindow* parent = GetParentWindow();
    TWindowManager* manager = TWindowManager::Get();
    if (parent != nullptr && manager != nullptr) {
        manager->SetFocus(parent->FindNamed(name));
    }
}

void TWindowScript::DestroyWindow(TString name) {
    TWindow* parent = GetParentWindow();
    TWindow* window = parent != nullptr ? parent->FindNamed(name) : nullptr;
    TWindowManager* manager = TWindowManager::Get();
    if (window == nullptr || window->GetParent() == nullptr || manager == nullptr) {
        return;
    }
    // A control keeps pointers to its parts: they go with it or not at all.
    if (TWindow* control = window->OuterPartOwner()) {
        Log(Format(
            "DestroyWindow: %s is or holds a part of the %s %s, which goes only with it "
            "(%s)",
            name, control->GetClassName(), control->GetName(), ScriptPosition(RunningState())));
        return;
    }
    window->GetParent()->OrphanChild(window);
    manager->SafeDestroyWindow(window);
}

void TWindowScript::DoFitToChildren() {
    if (TWindow* parent = GetParentWindow()) {
        parent->FitToChildren();
    }
}

int TWindowScript::CreateCloseMessage(lua_State* state) {
    std::unique_ptr<TMessage> message;
    {
        // The id dies with this block, before a push can raise.
        TWindow* parent = Self(state)->GetParentWindow();
        const TString id = parent != nullptr ? Format("%8x", parent->GetSerial()) : TString();
        message = std::make_unique<TMessage>(TMessage::kCloseWindow, id, nullptr);
    }
    PushMessage(state, std::move(message));
    return 1;
}

// The message is the last value a script passed; called with none, there is nothing to post.
int TWindowScript::PostMessage(lua_State* state) {
    TWindowManager* manager = TWindowManager::Get();
    if (manager == nullptr || lua_gettop(state) == 0 || ToMessage(state, -1) == nullptr) {
        return 0;
    }
    lua_pushvalue(state, -1);
    manager->PostMessage(std::make_unique<TLuaMessageWrapper>(state));
    return 0;
}

int TWindowScript::PostMessageToParent(lua_State* state) {
    TWindowManager* manager = TWindowManager::Get();
    TModalWindow* top = TopModal();
    if (manager == nullptr || lua_gettop(state) == 0 || ToMessage(state, -1) == nullptr) {
        return 0;
    }
    lua_pushvalue(state, -1);
    auto wrapper = std::make_unique<TLuaMessageWrapper>(state);
    wrapper->SetTarget(top != nullptr ? top->GetParent() : nullptr);
    manager->PostMessage(std::move(wrapper));
    return 0;
}

int TWindowScript::StripKeyFromLabel(lua_State* state) {
    // The label is the last value a script passed; no value at all reads as the empty label,
    // never as whatever lies below the call.
    if (lua_gettop(state) == 0) {
        lua_pushnil(state);
    }
    const TString text = lua_get_tstring(state, -1);
    const std::string label(text.CStr(), static_cast<size_t>(text.ByteLength()));
    const size_t amp = label.find('&');
    if (amp == std::string::npos) {
        lua_pushlstring(state, label.data(), label.size());
        lua_pushliteral(state, "");
        return 2;
    }
    std::string key;
    if (amp + 1 < label.size() && static_cast<unsigned char>(label[amp + 1]) < 128) {
        key = std::string("@") + label[amp + 1];
    }
    const std::string stripped = label.substr(0, amp) + label.substr(amp + 1);
    lua_pushlstring(state, stripped.data(), stripped.size());
    lua_pushlstring(state, key.data(), key.size());
    return 2;
}

int TWindowScript::SetCommand(lua_State* state) {
    const TString name = lua_get_tstring(state, 1);
    // The function is the second argument, whatever a script passed: called with fewer, the
    // wrapper would take the name, or a value from below the call's stack.
    lua_settop(state, 2);
    auto function = std::make_unique<TLuaFunction>(state);  // takes the last value
    if (TButton* button = CastToButton(FindInTopModal(name))) {
        button->SetAction(std::make_unique<TButton::LuaAction>(std::move(function)));
    }
    return 0;
}

// --- Asset lists ---

// One loader per list and table; loading the same pair again runs the list again on it.
void TWindowScript::Load(TString list, TString table) {
    std::unique_ptr<TAssetLoader>& loader = loadedLists_[list + ":" + table];
    if (loader == nullptr) {
        loader = std::make_unique<TAssetLoader>();
    }
    loader->RunListScript(list, table);
    loader->Start();
}

void TWindowScript::Unload(TString list, TString table) {
    loadedLists_.erase(list + ":" + table);
}

// --- Movies ---

bool TWindowScript::StartMovie(TString name, bool translate, bool allowInput) {
    if (name.IsEmpty()) {
        return false;
    }
    StopMovie();
    movieHost_ = movieFactory_ ? movieFactory_(name) : nullptr;
    if (movieHost_ != nullptr && movieHost_->Start(translate, allowInput)) {
        return true;
    }
    movieHost_.reset();
    return false;
}

bool TWindowScript::IsMoviePlaying() {
    return movieHost_ != nullptr && movieHost_->IsPlaying();
}

bool TWindowScript::IsMovieReady() {
    return movieHost_ != nullptr;
}

void TWindowScript::StopMovie() {
    if (movieHost_ != nullptr) {
        movieHost_->Stop();
        movieHost_.reset();
    }
}

TString TWindowScript::GetMovieVariable(TString name, TString fallback) {
    return IsMoviePlaying() ? movieHost_->GetVariable(name, fallback) : fallback;
}

bool TWindowScript::SetMovieVariable(TString name, TString value) {
    return IsMoviePlaying() && movieHost_->SetVariable(name, value);
}

void TWindowScript::CloseMovie() {
    if (movieHost_ == nullptr) {
        return;
    }
    lua_State* state = GetState();
    const int top = lua_gettop(state);
    StopMovie();
    lua_settop(state, top);
}

}  // namespace KS50
