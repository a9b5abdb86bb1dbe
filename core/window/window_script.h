// TWindowScript: the one Lua context in which window descriptions run and dialogs are driven.
// The application object makes it at start-up and hands it to the window manager. It
// registers the window Lua API, the window types, the message metatable and the built-in
// window library ("gScreenInit") in its state.
//
// The script's coroutine waits for messages in `HandleGetMessage` (on its fiber, so waits
// inside `dofile`d description files work). Messages and functions handed to the script while
// it waits there resume it at once; otherwise they are queued in "gMessageQueue" and
// "gCommandQueue", which the library's message loop reads.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/script/lua_bindable.h"
#include "core/script/script.h"
#include "core/window/movie_host.h"
#include "core/window/window.h"

namespace KS50 {

class TAssetLoader;
class TLuaFunction;
class TMessage;
class TWindowStyle;

class TWindowScript : public TScript, public TLuaBindable {
public:
    // Values of GetScriptState.
    enum TState {
        kFinished = 0,
        kCreated = 1,
        kRunning = 2,
        kWaiting = 3,  // suspended in HandleGetMessage
    };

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
    // Drops the window and every window below it from the parent stack: it is being destroyed,
    // and a description made later must not be adopted by it.
    void ForgetWindow(TWindow* window);
    // Only `window` (or nothing) is parent now: the top modal window changed.
    void ResetParents(TWindow* window);
    TWindow* GetParentWindow() const;
    int GetParentDepth() const { return static_cast<int>(parentStack_.size()); }
    const std::vector<TWindow*>& GetParents() const { return parentStack_; }
    void SetParents(const std::vector<TWindow*>& parents) { parentStack_ = parents; }

    // Runs the function on top of the innermost state inside the script when the script waits
    // in HandleGetMessage: true when it was taken. False otherwise, the function popped: the
    // caller runs it at once.
    bool InjectFunction() override;
    // Resumes the script; carries out a command the coroutine left in "gDeferredCommand" on
    // the outermost state and resumes it with the command's result.
    int Resume(int argumentCount) override;

    // Hands a message (ownership passes to the script; null: an empty command-only message
    // when a function comes alone) and an optional function (the caller keeps it) to the
    // script; always true.
    bool DeliverMessage(std::unique_ptr<TMessage> message, TLuaFunction* function);

    // Makes a window class creatable from descriptions under the type name: defines the Lua
    // constructor of that name. A later registration replaces the class.
    void RegisterWindowType(const TString& typeName, TWindowClassId classId);
    // The class registered under the name, or null.
    TWindowClassId FindWindowType(const TString& typeName) const;
    // Adopts a window made from the description on top of the stack into the current parent,
    // initialises it and makes it the current parent. False when the parent refused it (a
    // plain window then stands in).
    bool AddWindow(TWindow* window);

    // Stops the movie the script started, if any.
    void CloseMovie();
    void SetMovieHostFactory(TMovieHostFactory factory) { movieFactory_ = std::move(factory); }

    // Told, with the error, when the script's coroutine ends with one: the message loop a
    // main script left running has failed, and nothing answers the windows from then on.
    void SetOnFailure(std::function<void(const TString& failure)> onFailure) {
        onFailure_ = std::move(onFailure);
    }

    int GetScriptState() const { return scriptState_; }
    // Whether the script's coroutine waits for a message in the window library's own message
    // loop, where a command handed to it runs at once.
    bool IsWaitingForMessage() const;

private:
    void RegisterLuaApi();
    void LoadLibrary();
    void CompileFixedTexts();
    // Runs a fixed text compiled at construction; logs a failure.
    void RunFixedText(int reference, const char* what);
    // The thread fixed texts run on: never a suspended coroutine.
    lua_State* QueueState() const;
    // Pushes a message for Lua: a script's own message as its userdata, any other as a new
    // userdata owning it; its target is dropped. Never raises: answers false, with nothing
    // pushed and a log line, when the state has no room for it.
    bool PushMessageForLua(lua_State* state, std::unique_ptr<TMessage> message);
    void AddStandIn();
    void SetDialogSize(TWindow* window);

    // The Lua API; the raw ones read the stack themselves.
    static int HandleGetMessage(lua_State* state);
    static int GenericCreate(lua_State* state);
    int CreateFromDescription(lua_State* state);
    static int PostMessage(lua_State* state);
    static int PostMessageToParent(lua_State* state);
    static int StripKeyFromLabel(lua_State* state);
    static int SetCommand(lua_State* state);
    static int CreateCloseMessage(lua_State* state);
    static int ReportBadDescription(lua_State* state);
    void LoaderReset() {}
    void Load(TString list, TString table);
    void Unload(TString list, TString table);
    void PostCreate(TLuaTable* description, TString typeName);
    void SetWindowName(TString name);
    void DoSelectLayer(int layer);
    void PopWindow(int depth);
    void RealSetFocus(TString name);
    void DestroyWindow(TString name);
    void DoFitToChildren();
    bool StartMovie(TString name, bool translate, bool allowInput);
    bool IsMoviePlaying();
    bool IsMovieReady();
    void StopMovie();
    TString GetMovieVariable(TString name, TString fallback);
    bool SetMovieVariable(TString name, TString value);

    bool translateLabels_ = false;
    std::vector<TWindow*> parentStack_;  // not owned
    std::map<TString, TWindowClassId> windowTypes_;
    int scriptState_ = kCreated;
    std::function<void(const TString&)> onFailure_;
    TWaitPoint handleWaitPoint_;  // where the coroutine waits in HandleGetMessage
    std::unique_ptr<TMovieHost> movieHost_;
    TMovieHostFactory movieFactory_;
    std::map<TString, std::unique_ptr<TAssetLoader>> loadedLists_;  // by "list:table"
    // Registry references of the fixed texts and of the type-constructor factory.
    int queueMessageText_ = -2;
    int queueCommandText_ = -2;
    int typeFactory_ = -2;
    // Where the library's WaitForMessage is defined in its chunk (first and last line): the
    // library's other callers of HandleGetMessage (FlushMessages) throw away what they get.
    int waitFirstLine_ = -1;
    int waitLastLine_ = -1;
};

}  // namespace KS50
