// The compiler half of TLuaParticleSystem: "CompileParam" turns an expression tree built by
// the script library into instructions of the pending statement, arguments first (postfix).
#include <lua.hpp>

#include <cmath>
#include <cstring>

#include "core/particles/particle_nodes.h"
#include "core/particles/particle_system.h"
#include "core/script/lua_tstring.h"
#include "core/script/script.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

// An instruction keeps its argument count in a uint8_t, so a larger count would wrap.
constexpr int kMaxArguments = 255;
constexpr const char* kCompileParameters = "CompileParameters";

// Leaves one value on the stack, nil for an absent key, and runs no metamethods. The table index
// must be absolute or a pseudo-index, because pushing the key shifts relative ones.
void PushRaw(lua_State* state, int table, const char* key) {
    lua_pushstring(state, key);
    lua_rawget(state, table);
}

// The nearest effect frame with a line; the library's own frames are passed over.
void EffectSource(lua_State* state, TString* file, int* line) {
    // Level 0 is the running native itself, so the search starts at its caller.
    lua_Debug record;
    for (int level = 1; lua_getstack(state, level, &record); ++level) {
        if (lua_getinfo(state, "Sl", &record) && record.currentline > 0 &&
            std::strcmp(record.short_src, TLuaParticleSystem::kLibraryChunkName) != 0) {
            *file = record.short_src;
            *line = record.currentline;
            return;
        }
    }
    *file = "?";
    *line = 0;
}

// Converting a double that is out of the integer's range is undefined, so non-finite values and
// magnitudes from 1e9 up become 0. Others keep their low byte: 3 stays 3, 258 gives 2.
uint8_t SizeByte(double value) {
    return std::isfinite(value) && std::fabs(value) < 1e9
               ? static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF)
               : 0;
}

// The length is a template argument of FPush, so the run-time count has to pick the type here.
// Callers keep the count within 1 to 4.
std::shared_ptr<TParticleFunction> MakePush(const float* values, int count) {
    switch (count) {
        case 1:
            return std::make_shared<FPush<1>>(values);
        case 2:
            return std::make_shared<FPush<2>>(values);
        case 3:
            return std::make_shared<FPush<3>>(values);
        default:
            return std::make_shared<FPush<4>>(values);
    }
}

}  // namespace

// Reports only the first failure of a statement: once the flag is set, further drops and appends
// return at once, so one mistake does not set off a run of messages.
void TLuaParticleSystem::DropPending(lua_State* state, const TString& message) {
    if (pendingBroken_) {
        return;
    }
    pendingBroken_ = true;
    pendingProgram_.clear();
    TString file;
    int line = 0;
    EffectSource(state, &file, &line);
    const int top = lua_gettop(state);
    PushRaw(state, LUA_GLOBALSINDEX, "_ALERT");
    if (lua_isfunction(state, -1)) {
        PushAlertHandler(state);
        lua_push_tstring(state, Format("%s(%d): %s", file, line, message));
        // The protected call keeps an error inside the alert from unwinding through this function;
        // whatever it leaves behind is removed by the lua_settop below.
        lua_pcall(state, 1, 0, 0);
    }
    lua_settop(state, top);
}

void TLuaParticleSystem::AppendPending(lua_State* state, std::shared_ptr<TParticleFunction> node,
                                       int count, int resultSize) {
    if (pendingBroken_) {
        return;
    }
    // Depth counts stack entries, not floats: a node takes its arguments off and leaves one entry
    // for a result of whatever size. At depth 3, a node with 2 arguments and a result of size 3
    // leaves 3 - 2 + 1 = 2.
    pendingDepth_ = std::max(pendingDepth_ - count, 0) + (resultSize > 0 ? 1 : 0);
    if (pendingDepth_ > TParticleStack::kMaxEntries) {
        DropPending(state, "Expression too deep for the particle stack");
        return;
    }
    pendingProgram_.push_back(
        MakeParticleInstruction(std::move(node), static_cast<uint8_t>(count)));
}

bool TLuaParticleSystem::FuseAssignment(const TParticleFunction& node, uint8_t count,
                                        const uint8_t* sizes, const TString& file, int line) {
    // An assignment's place and size compile to two constants just before it; with a valid
    // place they become part of one node. Anything else compiles as written.
    if (pendingBroken_ || count != 3 || sizes[1] != 1 || sizes[2] != 1 ||
        !node.IsKindOf(FAssign::ClassId()) || pendingProgram_.size() < 3) {
        return false;
    }
    // The arguments were appended in order as value, place, size, so the place is the last
    // instruction but one.
    const TParticleInstruction& place = pendingProgram_[pendingProgram_.size() - 2];
    const TParticleInstruction& size = pendingProgram_.back();
    const auto* placeValue = dynamic_cast<const FPush<1>*>(place.function.get());
    if (placeValue == nullptr || place.argumentCount != 0 || size.argumentCount != 0 ||
        dynamic_cast<const FPush<1>*>(size.function.get()) == nullptr) {
        return false;
    }
    int base = 0;
    if (!ParticleIndex(placeValue->GetValues()[0], &base) || base < 0) {
        return false;
    }
    auto fused = std::make_shared<FAssignTo>(base);
    fused->SetSource(file, line);
    // The place is already copied into `base`, which matters because shrinking the program ends
    // the references taken above. The two constants leave the depth as well, then the fused node
    // consumes the value: depth 3 becomes 1, then 0.
    pendingProgram_.resize(pendingProgram_.size() - 2);
    pendingDepth_ -= 2;
    pendingProgram_.push_back(MakeParticleInstruction(std::move(fused), 1));
    pendingDepth_ = std::max(pendingDepth_ - 1, 0);
    return true;
}

int TLuaParticleSystem::CompileValue(lua_State* state) {
    const int type = lua_type(state, 1);
    if (type == LUA_TTABLE) {
        return CompileTable(state);
    }
    int result = 0;
    // lua_isnumber also accepts strings that convert, so "2.5" compiles to the constant 2.5.
    if (type == LUA_TNUMBER || (type == LUA_TSTRING && lua_isnumber(state, 1))) {
        const float value = static_cast<float>(lua_tonumber(state, 1));
        AppendPending(state, MakePush(&value, 1), 0, 1);
        result = 1;
    } else if (type == LUA_TUSERDATA) {
        int16_t word[2] = {};
        bool member = false;
        // The length is checked before the copy below reads 4 bytes, and the metatable must be the
        // very one of particle members. lua_getmetatable pushes nothing when it fails, so the two
        // pops belong inside this branch.
        if (lua_objlen(state, 1) >= sizeof(word) && lua_getmetatable(state, 1)) {
            PushParticleMemberMetatable(state);
            member = lua_rawequal(state, -1, -2) != 0;
            lua_pop(state, 2);
        }
        if (!member) {
            DropPending(state, "Userdata is not a particle member");
        } else {
            std::memcpy(word, lua_touserdata(state, 1), sizeof(word));
            // The second half gives the size in its low byte: the words 12 and 3 compile to a read
            // with arguments 12 and 3, and the script is told 3.
            const uint8_t size = static_cast<uint8_t>(word[1] & 0xFF);
            AppendPending(state, std::make_shared<FGetParticleParam>(word[0], size), 0, size);
            result = size;
        }
    }
    // The script receives the size of the compiled value; a type handled by no branch above
    // appends nothing and answers 0.
    lua_pushnumber(state, result);
    return 1;
}

// A table takes one of three routes: plain numbers become a single constant, a table with "cmd"
// becomes that node over its "params", and anything else is treated as an fVec over its own
// elements. Returns the number of Lua results, or -1 with the error value left on top of the
// stack.
int TLuaParticleSystem::CompileTable(lua_State* state) {
    const int length = static_cast<int>(lua_objlen(state, 1));
    bool allNumbers = true;
    for (int i = 1; i <= length && allNumbers; ++i) {
        lua_rawgeti(state, 1, i);
        allNumbers = lua_type(state, -1) == LUA_TNUMBER;
        lua_pop(state, 1);
    }
    PushRaw(state, 1, "cmd");
    const bool noCommand = lua_isnil(state, -1);
    if (noCommand && allNumbers) {
        lua_pop(state, 1);
        if (length < 1 || length > 4) {
            return 0;
        }
        float values[4] = {};
        for (int i = 0; i < length; ++i) {
            lua_rawgeti(state, 1, i + 1);
            values[i] = static_cast<float>(lua_tonumber(state, -1));
            lua_pop(state, 1);
        }
        AppendPending(state, MakePush(values, length), 0, length);
        lua_pushnumber(state, length);
        return 1;
    }
    TString name = lua_isstring(state, -1) ? lua_get_tstring(state, -1) : TString();
    lua_pop(state, 1);
    if (name.IsEmpty()) {
        name = "fVec";
        // The table serves as its own argument list, so two elements make an fVec of two
        // arguments.
        lua_pushvalue(state, 1);
    } else {
        PushRaw(state, 1, "params");
    }
    // Both branches left the argument list on top, so the top is its absolute index and stays
    // valid through later pushes.
    const int arguments = lua_gettop(state);
    const int count =
        lua_istable(state, arguments) ? static_cast<int>(lua_objlen(state, arguments)) : 0;
    if (count > kMaxArguments) {
        DropPending(state, Format("%s: more than 255 arguments", name));
        lua_pushnumber(state, 0);
        return 1;
    }
    uint8_t sizes[kMaxArguments] = {};
    if (count > 0) {
        // Runs before this node is appended, so the arguments' instructions precede it in the
        // program. The call answers with a table of their sizes.
        PushRaw(state, LUA_GLOBALSINDEX, kCompileParameters);
        lua_pushvalue(state, arguments);
        // The statement being compiled is this system's: no wait may leave it half made.
        TNativeReadScope read;
        if (lua_pcall(state, 1, 1, 0) != 0) {
            return -1;  // raised again by the native, once this frame is gone
        }
        if (lua_istable(state, -1)) {
            for (int i = 0; i < count; ++i) {
                lua_rawgeti(state, -1, i + 1);
                // A missing entry reads as nil, which lua_tonumber turns into 0.
                sizes[i] = SizeByte(lua_tonumber(state, -1));
                lua_pop(state, 1);
            }
        }
        lua_pop(state, 1);
    }
    std::shared_ptr<TParticleFunction> node = CreateNode(name);
    if (!node) {
        DropPending(state, Format("Type not found: %s", name));
        lua_pushnumber(state, 0);
        return 1;
    }
    TString file;
    int line = 0;
    EffectSource(state, &file, &line);
    node->SetSource(file, line);
    const uint8_t argumentCount = static_cast<uint8_t>(count);
    // Unlike an unknown name, refused arguments do not drop the statement: the failure is reported
    // and the node is still compiled.
    if (!node->Accepts(argumentCount, sizes) && !pendingBroken_) {
        TFailure::Get()->Fail(
            Format("%s does not accept these arguments and fails when it runs", name), line, file);
    }
    // Asked for now because `node` is moved away by AppendPending, and the script needs the size
    // on either path below.
    const int result = node->GetResultSize(argumentCount, sizes);
    if (FuseAssignment(*node, argumentCount, sizes, file, line)) {
        lua_pushnumber(state, result);
        return 1;
    }
    AppendPending(state, std::move(node), count, result);
    lua_pushnumber(state, result);
    return 1;
}

}  // namespace KS50
