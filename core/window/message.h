// TMessage: the small command object that windows, controls, the window manager, the game and
// window scripts pass to each other: a kind, a name (a window name or a command text) and an
// optional target window.
//
// In Lua a message is a userdata holding the message pointer, with the registry's
// "lhMessageMetatable" as metatable; the userdata owns the message and deletes it when Lua
// collects it, or, should Lua drop the finalizer, when the state closes. A message a script made travels through the native queue as a
// TLuaMessageWrapper, which copies its data and keeps the very userdata alive, so the script
// gets the same object back.
#pragma once

#include <memory>

#include "core/script/lua_object_wrapper.h"
#include "core/text/string.h"

struct lua_State;

namespace KS50 {

class TWindow;

// A class id: the address of a class's creator (TMessage) or of its own ClassId function.
using TMessageClassId = const void*;

class TMessage {
public:
    // The kinds; the window library gives scripts the same numbers under the same names.
    enum TKind {
        kGeneric = 0,
        kCloseWindow = 1,
        kDefaultAction = 2,
        kButtonPress = 3,
        kPressAnyKey = 4,
        kQuitNow = 5,
        kModalClosed = 6,
        kTextEditChanged = 7,
        kCommandOnly = 8,
        kSliderValChanged = 9,
        kSliderMouseUp = 10,
        kSliderPageUp = 11,
        kSliderPageDown = 12,
        kLowMemoryWarning = 13,
        kUserMessageBase = 1000,
    };

    static TMessage* Create();
    static TMessageClassId ClassId() {
        return reinterpret_cast<TMessageClassId>(&TMessage::Create);
    }

    TMessage(int kind, const TString& name, TWindow* target);
    virtual ~TMessage();

    TMessage(const TMessage&) = delete;
    TMessage& operator=(const TMessage&) = delete;

    virtual const char* GetClassName() const { return "TMessage"; }
    virtual bool IsKindOf(TMessageClassId id) const { return id == ClassId(); }
    virtual bool IsA(TMessageClassId id) const { return id == ClassId(); }

    int GetKind() const { return kind_; }
    void SetKind(int kind) { kind_ = kind; }
    const TString& GetName() const { return name_; }
    void SetName(const TString& name) { name_ = name; }
    // Not owned; null when the message is for no one window.
    TWindow* GetTarget() const { return target_; }
    void SetTarget(TWindow* target) { target_ = target; }

private:
    int kind_;
    TString name_;
    TWindow* target_;
};

// A handle on a message userdata a script made.
class TLuaMessage : public TLuaObjectWrapper {
public:
    explicit TLuaMessage(lua_State* state);
    ~TLuaMessage() override;
};

// A message a script posted: a copy of its data for native code, and the anchor that keeps the
// script's userdata (and so its message) alive until it is delivered back.
class TLuaMessageWrapper : public TMessage, public TLuaMessage {
public:
    static TMessageClassId ClassId() {
        return reinterpret_cast<TMessageClassId>(&TLuaMessageWrapper::ClassId);
    }

    // Takes the message userdata on top of `state`'s stack (popped). A value holding no
    // message leaves kind 0, the empty name and no target.
    explicit TLuaMessageWrapper(lua_State* state);
    ~TLuaMessageWrapper() override;

    const char* GetClassName() const override { return "TLuaMessageWrapper"; }
    bool IsKindOf(TMessageClassId id) const override {
        return id == ClassId() || TMessage::IsKindOf(id);
    }
};

// Pushes a message userdata that owns `message` from now on. Raises a Lua error when Lua runs
// out of memory: a native calling it keeps no object with a destructor alive across the call.
void PushMessage(lua_State* state, std::unique_ptr<TMessage> message);
// PushMessage that never raises, for pushes made outside every protected call: answers false,
// with the error pushed instead and the message deleted, when the state has no room for it.
bool TryPushMessage(lua_State* state, std::unique_ptr<TMessage> message);
// The message held by the userdata at `index`; null for anything but a message userdata
// (nil, another type, a userdata of someone else's, a message already collected).
TMessage* ToMessage(lua_State* state, int index);

// Stores the message userdata's metatable in the registry under "lhMessageMetatable": "__gc"
// deletes the message, "__index" answers "type" and "name". The window script makes it.
void CreateMessageMetatable(lua_State* state);

}  // namespace KS50
