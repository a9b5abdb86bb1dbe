// Native functions callable from Lua. A registrar pushes a closure whose upvalue 1 is a small
// userdata holding what to call (a plain function pointer, or an object pointer followed by a
// member-function pointer); one trampoline per native signature reads it, converts the Lua
// arguments, makes the call and pushes the result. The caller stores the closure where it
// wants it, normally as a global under the command's name.
//
// Conversions never fail: a missing or mistyped argument reads as 0, 0.0, false or the empty
// text.
//
// The object of a member closure is not owned. It derives from TLuaBindable, and the closure
// finds it at each call through a handle that names nothing once the object has died: a closure
// a script kept after that raises a Lua error instead of calling through a freed pointer. Whoever
// registers closures still clears the globals before the object dies.
//
// Lua errors unwind with longjmp, which skips C++ destructors. So a bound function raises
// only where no C++ object with a destructor lives: a typed native never raises itself but
// calls RaiseAfterCall and returns, and the trampoline raises once the call's arguments and
// locals are gone; a raw native raises only before it makes such objects. Table arguments are
// read through TLuaTable, whose reads and writes run protected (a raising metamethod is logged
// and reads as the default), never with lua_gettable on the native's own frame.
//
// A table argument arrives as a TLuaTable handle that the state's script deletes at its next
// resume or function call made from outside Lua; native code that keeps the table longer
// makes its own copy (TLuaTable's copy constructor).
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/script/lua_bindable.h"
#include "core/script/lua_table.h"
#include "core/script/lua_tstring.h"
#include "core/text/string.h"

namespace KS50 {

int lua_get_int(lua_State* state, int index);
float lua_get_float(lua_State* state, int index);
bool lua_get_bool(lua_State* state, int index);
void lua_push_int(lua_State* state, int value);
void PushFloat(lua_State* state, float value);
void lua_push_bool(lua_State* state, bool value);

// Makes the running bound function raise `text`, after the caller's file and line, once it has
// returned to its trampoline. Only for functions bound through this header (and
// LuaPushFunction): anywhere else the next bound call would raise it.
void RaiseAfterCall(const TString& text);

namespace lua_bind {

// Value<T>::Get gives what the invoker keeps for the length of the call: the value itself,
// or for a table a holder that owns the handle when no script takes it over.
template <typename T>
struct Value;

// Pushes a bound function's text result. Making the string may be refused while the call's
// values (its texts, the result itself) still live, so it is made in a protected call of its
// own; a refusal pushes nil and is raised once they are gone, as RaiseAfterCall does.
void PushResultText(lua_State* state, const TString& text);

template <>
struct Value<int> {
    static int Get(lua_State* state, int index) { return lua_get_int(state, index); }
    static void Push(lua_State* state, int value) { lua_push_int(state, value); }
};

template <>
struct Value<float> {
    static float Get(lua_State* state, int index) { return lua_get_float(state, index); }
    static void Push(lua_State* state, float value) { PushFloat(state, value); }
};

template <>
struct Value<bool> {
    static bool Get(lua_State* state, int index) { return lua_get_bool(state, index); }
    static void Push(lua_State* state, bool value) { lua_push_bool(state, value); }
};

template <>
struct Value<TString> {
    static TString Get(lua_State* state, int index) { return lua_get_tstring(state, index); }
    static void Push(lua_State* state, const TString& value) { PushResultText(state, value); }
};

// On a state no script made the handle has nobody to free it later; it lives for the call.
class TTableArgument {
public:
    explicit TTableArgument(std::unique_ptr<TLuaTable> table) : table_(table.get()) {
        if (!table_->RegisterWithScript()) {
            owned_ = std::move(table);
        } else {
            table.release();  // the script owns it now
        }
    }
    operator TLuaTable*() const { return table_; }  // NOLINT: passed as the argument itself

private:
    TLuaTable* table_;
    std::unique_ptr<TLuaTable> owned_;
};

template <>
struct Value<TLuaTable*> {
    static TTableArgument Get(lua_State* state, int index) {
        return TTableArgument(lua_get_table(state, index));
    }
};

template <typename T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

template <typename T>
using Held = decltype(Value<Plain<T>>::Get(nullptr, 0));

// Reads the arguments from stack index 1 on, calls, and pushes the result; the result count.
template <typename R, typename... A, typename Call, std::size_t... I>
int Invoke(lua_State* state, Call&& call, std::index_sequence<I...>) {
    // A braced list is evaluated left to right, so texts are converted in argument order.
    std::tuple<Held<A>...> args{Value<Plain<A>>::Get(state, static_cast<int>(I) + 1)...};
    if constexpr (std::is_void_v<R>) {
        call(std::get<I>(args)...);
        return 0;
    } else {
        Value<Plain<R>>::Push(state, call(std::get<I>(args)...));
        return 1;
    }
}

// The bound userdata, upvalue 1 of every closure made here.
inline void* Bound(lua_State* state) {
    return lua_touserdata(state, lua_upvalueindex(1));
}

// Whether RaiseAfterCall was called on this thread since the last RaisePending.
bool ErrorPending();
// Raises the pending error; returns only when none is pending (0 then).
int RaisePending(lua_State* state);

// Runs a typed call and raises what it left pending, after its values are gone.
template <typename R, typename... A, typename Call>
int CallAndRaise(lua_State* state, Call&& call) {
    const int results = Invoke<R, A...>(state, call, std::index_sequence_for<A...>{});
    return ErrorPending() ? RaisePending(state) : results;
}

template <typename R, typename... A>
int FunctionTrampoline(lua_State* state) {
    using Fn = R (*)(A...);
    Fn fn;
    std::memcpy(&fn, Bound(state), sizeof(fn));
    return CallAndRaise<R, A...>(state, [fn](auto&&... args) { return fn(args...); });
}

// The userdata of a closure bound to an object: the object's handle, then the bytes of what to
// call on it (a member-function pointer; nothing for a raw function). All plain bytes: the
// collector frees it with no finalizer to run.
struct TBoundHeader {
    TLuaHandle handle;
};
static_assert(std::is_trivially_destructible_v<TBoundHeader>);
constexpr std::size_t kBoundPayload = (sizeof(TBoundHeader) + alignof(std::max_align_t) - 1) /
                                      alignof(std::max_align_t) * alignof(std::max_align_t);

// Pushes the userdata of a closure bound to `object`, with `size` bytes of payload.
void PushBoundUserdata(lua_State* state, const TLuaBindable* object, const void* payload,
                       std::size_t size);

// The object a bound closure names; raises a Lua error when it has died. Called first thing
// in a trampoline, where no C++ object lives yet.
TLuaBindable* BoundTarget(lua_State* state);

// Whether the value at `index` is a closure made here and bound to `object`.
bool IsBoundTo(lua_State* state, int index, const TLuaBindable* object);

template <typename C>
C* BoundObject(lua_State* state) {
    return static_cast<C*>(BoundTarget(state));
}

template <typename M>
M BoundMember(lua_State* state) {
    M member;
    std::memcpy(&member, static_cast<char*>(Bound(state)) + kBoundPayload, sizeof(member));
    return member;
}

template <typename C, typename M, typename R, typename... A>
int MemberTrampoline(lua_State* state) {
    C* object = BoundObject<C>(state);
    const M member = BoundMember<M>(state);
    return CallAndRaise<R, A...>(
        state, [object, member](auto&&... args) { return (object->*member)(args...); });
}

template <typename C>
constexpr void CheckBindable() {
    static_assert(std::is_base_of_v<TLuaBindable, C>,
                  "an object Lua calls into derives from TLuaBindable, so a closure that "
                  "outlives it raises instead of calling through a freed pointer");
}

// Pushes the userdata below the `extra` upvalues the caller already pushed, so it is upvalue 1,
// then the closure.
inline void PushClosure(lua_State* state, const void* bytes, std::size_t size, lua_CFunction fn,
                        int extra) {
    void* block = lua_newuserdata(state, size);
    std::memcpy(block, bytes, size);
    lua_insert(state, -(extra + 1));
    lua_pushcclosure(state, fn, extra + 1);
}

inline void PushBoundClosure(lua_State* state, const TLuaBindable* object, const void* payload,
                             std::size_t size, lua_CFunction fn, int extra) {
    PushBoundUserdata(state, object, payload, size);
    lua_insert(state, -(extra + 1));
    lua_pushcclosure(state, fn, extra + 1);
}

}  // namespace lua_bind

// Pushes a closure that calls a plain function.
template <typename R, typename... A>
void PushFunctionClosure(lua_State* state, R (*function)(A...), int extraUpvalues = 0) {
    lua_bind::PushClosure(state, &function, sizeof(function),
                          &lua_bind::FunctionTrampoline<R, A...>, extraUpvalues);
}

// Pushes a closure that calls a member function on an object it does not own.
template <typename C, typename R, typename... A>
void PushMemberClosure(lua_State* state, C* object, R (C::*member)(A...), int extraUpvalues = 0) {
    using M = R (C::*)(A...);
    lua_bind::CheckBindable<C>();
    lua_bind::PushBoundClosure(state, object, &member, sizeof(member),
                               &lua_bind::MemberTrampoline<C, M, R, A...>, extraUpvalues);
}

template <typename C, typename R, typename... A>
void PushMemberClosure(lua_State* state, C* object, R (C::*member)(A...) const,
                       int extraUpvalues = 0) {
    using M = R (C::*)(A...) const;
    lua_bind::CheckBindable<C>();
    lua_bind::PushBoundClosure(state, object, &member, sizeof(member),
                               &lua_bind::MemberTrampoline<C, M, R, A...>, extraUpvalues);
}

// Pushes a raw closure bound to an object: `function` finds it with
// lua_bind::BoundObject<C>(state) as its first step.
inline void PushBoundFunction(lua_State* state, const TLuaBindable* object, lua_CFunction function,
                              int extraUpvalues = 0) {
    lua_bind::PushBoundClosure(state, object, nullptr, 0, function, extraUpvalues);
}

// Raw forms: the function reads its own arguments and returns its result count.
using TLuaRawFunction = int (*)(lua_State*);
void LuaPushFunction(lua_State* state, TLuaRawFunction function, int extraUpvalues = 0);

namespace lua_bind {

template <typename C>
int RawMemberTrampoline(lua_State* state) {
    C* object = BoundObject<C>(state);
    const auto method = BoundMember<int (C::*)(lua_State*)>(state);
    const int results = (object->*method)(state);
    return ErrorPending() ? RaisePending(state) : results;
}

}  // namespace lua_bind

template <typename C>
void LuaPushMethod(lua_State* state, C* object, int (C::*method)(lua_State*),
                   int extraUpvalues = 0) {
    lua_bind::CheckBindable<C>();
    lua_bind::PushBoundClosure(state, object, &method, sizeof(method),
                               &lua_bind::RawMemberTrampoline<C>, extraUpvalues);
}

}  // namespace KS50
