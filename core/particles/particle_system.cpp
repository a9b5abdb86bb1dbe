/*
 * Runs particle effects written in Lua: the script describes a particle's members and behaviour
 * once, and programs of nodes then do the work for each particle. While a script loads, its calls
 * reach TParticleNatives, where Allocate lays out the float block and the Accumulate functions
 * append the pending program to the creation or the animation program. CreateParticles runs the
 * first on a free block before it goes live; Update calls the script's own Update and then runs
 * the second over the live particles. Systems may share one Lua state, in which case the module's
 * running system tells a native whom it serves, so Init, LoadScript and Update set it before they
 * run script code.
 */
#include "core/particles/particle_system.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/assets/animated_texture.h"
#include "core/assets/asset_manager.h"
#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/files/guid.h"
#include "core/math/random.h"
#include "core/particles/particle_collection.h"
#include "core/particles/particle_nodes.h"
#include "core/particles/particle_renderer.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/script/lua_bind.h"
#include "core/script/builtin_chunks.h"
#include "core/script/script_code.h"
#include "core/script/script.h"
#include "core/settings/settings_flag.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

// Registry key of the members' metatable: the address of this byte.
const char kMemberMetatableKey = 0;
// When this setting is on, systems run in one shared Lua state instead of one each.
constexpr const char* kSharedSetting = "lpsonescript";

// What the module shares between systems. Main thread only.
struct TModuleState {
    std::unique_ptr<TScript> sharedScript;
    // Systems whose usesShared_ is set; the last one to go deletes the shared script.
    int sharedUsers = 0;
    // Only counts up, so a number is not handed out again and a new system's "Update" copy does
    // not overwrite that of an older one.
    int nextSystemNumber = 0;
    int liveSystems = 0;
    std::unique_ptr<TRandom> generator;
    TLuaParticleSystem* running = nullptr;  // the system whose script runs now
};

TModuleState& Module() {
    static TModuleState state;
    return state;
}

// The 4 bytes of a member userdata.
struct TMemberWord {
    // Float offset within the particle from 0 up, or -1 and down for a member function, as
    // FGetParticleParam takes it.
    int16_t index;
    uint16_t size;
};

// A member word from the value at `index` when it is a member userdata.
bool ReadMember(lua_State* state, int index, TMemberWord* word) {
    // The length is checked before the 4 bytes are copied. lua_getmetatable pushes nothing when it
    // fails, so this early return leaves the stack as it was.
    if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) < sizeof(*word) ||
        !lua_getmetatable(state, index)) {
        return false;
    }
    PushParticleMemberMetatable(state);
    const bool member = lua_rawequal(state, -1, -2) != 0;
    // Removes both metatables, the value's and the members' own.
    lua_pop(state, 2);
    if (member) {
        std::memcpy(word, lua_touserdata(state, index), sizeof(*word));
    }
    return member;
}

void PushMember(lua_State* state, TMemberWord word) {
    std::memcpy(lua_newuserdata(state, sizeof(word)), &word, sizeof(word));
    PushParticleMemberMetatable(state);
    // A state without the metatable yields a bare userdata, which ReadMember will not accept as a
    // member.
    if (lua_istable(state, -1)) {
        lua_setmetatable(state, -2);
    } else {
        lua_pop(state, 1);
    }
}

// Hands a fault to the script's "_ALERT" as a value, never as Lua text.
void Alert(lua_State* state, const TString& message) {
    const int top = lua_gettop(state);
    GetGlobalRaw(state, "_ALERT");
    if (lua_isfunction(state, -1)) {
        PushAlertHandler(state);
        lua_push_tstring(state, message);
        // Called protected and its result ignored, so an error inside the handler cannot escape
        // into the caller; lua_settop then clears what is left on the stack.
        lua_pcall(state, 1, 0, 0);
    } else {
        Log(message);
    }
    lua_settop(state, top);
}

// Loads an asset that has not been loaded yet and answers null for a missing or failed one, so
// that callers can simply try the next place.
std::shared_ptr<TAsset> UsableAsset(std::shared_ptr<TAsset> asset) {
    if (asset && asset->GetLoadState() == kAssetNotLoaded) {
        asset->LoadNow();
    }
    return asset && asset->GetLoadState() != kAssetFailed ? asset : nullptr;
}

// Makes the texture asset a name asks for: an animation when a description exists, else an
// image texture.
std::shared_ptr<TAsset> LoadTextureAsset(const TString& name) {
    if (ResolveAnimationFile(name).IsNotEmpty()) {
        return LoadAnimatedTexture(name, false);
    }
    return TSurfaceTexture::Create(name, false);
}

// lua_tonumber gives 0 for a missing or non-numeric argument, so the natives see 0 there instead
// of raising an error.
double NumberArgument(lua_State* state, int index) {
    return lua_tonumber(state, index);
}

}  // namespace

// Pushes nil if the state has no such entry. The key is an address, so no string key in the
// registry can collide with it.
void PushParticleMemberMetatable(lua_State* state) {
    lua_pushlightuserdata(state, const_cast<char*>(&kMemberMetatableKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
}

// One generator for all systems, seeded from a fresh GUID on first use. It is dropped with the
// last system, so a seed set through SeedGenerator does not outlive that moment.
TRandom& ParticleGenerator() {
    TModuleState& module = Module();
    if (!module.generator) {
        module.generator = std::make_unique<TRandom>();
        uint32_t words[4] = {};
        MakeGuid(words);
        module.generator->SeedArray(words, 4);
    }
    return *module.generator;
}

// The Lua globals of a system. Each resolves its system from upvalue 2: the system itself for
// a script of its own, null in the shared script, where the running system is meant. No C++
// object with a destructor is live where one of them raises a Lua error.
class TParticleNatives {
public:
    static TLuaParticleSystem* Target(lua_State* state) {
        void* bound = lua_touserdata(state, lua_upvalueindex(2));
        return bound ? static_cast<TLuaParticleSystem*>(bound) : Module().running;
    }
    static int NoSystem(lua_State* state) {
        return luaL_error(state, "no particle system is running");
    }

    // Value i is script argument i + 2, after the option's name. The array always has four floats
    // with the unused ones 0, whichever N was called, so a renderer may read all four.
    template <int N>
    static int SetRendererOption(lua_State* state) {
        TLuaParticleSystem* system = Target(state);
        if (system == nullptr) {
            return NoSystem(state);
        }
        float values[4] = {};
        for (int i = 0; i < N; ++i) {
            values[i] = static_cast<float>(NumberArgument(state, i + 2));
        }
        const char* name = lua_tostring(state, 1);
        system->renderer_->SetOption(name ? name : "", values);
        return 0;
    }

    static int SetNumParticles(lua_State* state) {
        TLuaParticleSystem* system = Target(state);
        if (system == nullptr) {
            return NoSystem(state);
        }
        const double n = NumberArgument(state, 1);
        // Limited while still a double, since casting a number too large for int would be
        // undefined.
        const int count =
            n > 0 ? static_cast<int>(std::min<double>(n, TLuaParticleSystem::kMaxParticles))
                  : 0;  // NaN too
        system->SetNumParticles(count);
        return 0;
    }

    static int SetTexture(lua_State* state) {
        TLuaParticleSystem* system = Target(state);
        if (system == nullptr) {
            return NoSystem(state);
        }
        const char* name = lua_tostring(state, 1);
        if (name != nullptr) {
            system->SetTextureByName(name);
        }
        return 0;
    }

    static int CreateParticles(lua_State* state) {
        TLuaParticleSystem* system = Target(state);
        if (system == nullptr) {
            return NoSystem(state);
        }
        const double n = NumberArgument(state, 1);
        // A NaN added to creationCredit_ would stay there, and as NaN > 0 is false, no particle
        // would be created until the credit is reset.
        if (std::isfinite(n)) {
            system->CreateParticles(static_cast<float>(n));
        }
        return 0;
    }

    static int Allocate(lua_State* state) {
        TLuaParticleSystem* system = Target(state);
        if (system == nullptr) {
            return NoSystem(state);
        }
        const double n = NumberArgument(state, 1);
        // Written as a negation so that NaN is refused too. Fractions are cut off: 2.9 allocates 2
        // floats.
        if (!(n >= 1 && n < TLuaParticleSystem::kMaxMemberSize + 1)) {
            return luaL_error(state, "Allocate: a member holds 1 to 4 floats");
        }
        const int size = static_cast<int>(n);
        // floatsPerParticle_ is a uint8_t, so a larger sum would wrap around and make members
        // overlap.
        if (system->floatsPerParticle_ + size > TLuaParticleSystem::kMaxFloatsPerParticle) {
            return luaL_error(state, "Allocate: a particle holds at most 255 floats");
        }
        // A new member starts where the last one ended: after the 2D renderer's ten floats,
        // Allocate(3) gets offset 10 and the next call offset 13.
        const TMemberWord word{static_cast<int16_t>(system->floatsPerParticle_),
                               static_cast<uint16_t>(size)};
        system->floatsPerParticle_ = static_cast<uint8_t>(system->floatsPerParticle_ + size);
        system->memberSizes_.push_back(static_cast<uint8_t>(size));
        if (system->collection_->GetCapacity() > 0) {
            // The pool was laid out at the old stride; blocks must never overlap.
            system->SetNumParticles(system->collection_->GetCapacity());
        }
        PushMember(state, word);
        return 1;
    }

    static int CompileParam(lua_State* state) {
        TLuaParticleSystem* system = Target(state);
        if (system == nullptr) {
            return NoSystem(state);
        }
        // Leaves exactly one value for CompileValue: extra arguments are dropped, a missing one
        // becomes nil.
        lua_settop(state, 1);
        const int results = system->CompileValue(state);
        // A negative count means that the error value is on top of the stack. Raising it here,
        // after CompileValue has returned, lets that method's C++ objects be destroyed before
        // lua_error jumps away.
        return results < 0 ? lua_error(state) : results;
    }

    static int GetParticleMemberParts(lua_State* state) {
        TMemberWord word{};
        if (!ReadMember(state, 1, &word)) {
            return luaL_argerror(state, 1, "particle member expected");
        }
        lua_pushnumber(state, word.index);
        lua_pushnumber(state, word.size);
        return 2;
    }

    static int GetParticleCount(lua_State* state) {
        TLuaParticleSystem* system = Target(state);
        if (system == nullptr) {
            return NoSystem(state);
        }
        lua_pushnumber(state, system->GetParticleCount());
        return 1;
    }

    static int AccumulateInitStream(lua_State* state) {
        TLuaParticleSystem* system = Target(state);
        if (system == nullptr) {
            return NoSystem(state);
        }
        system->Accumulate(system->creationProgram_);
        return 0;
    }

    static int AccumulateAnimStream(lua_State* state) {
        TLuaParticleSystem* system = Target(state);
        if (system == nullptr) {
            return NoSystem(state);
        }
        system->Accumulate(system->animationProgram_);
        return 0;
    }

    static int Done(lua_State* state) {
        TLuaParticleSystem* system = Target(state);
        if (system == nullptr) {
            return NoSystem(state);
        }
        system->done_ = true;
        return 0;
    }

    static int RandomRange(lua_State* state) {
        // Both ends start at 0, which is what remains if ParticleIndex stores nothing for an
        // argument.
        int low = 0;
        int high = 0;
        ParticleIndex(static_cast<float>(NumberArgument(state, 1)), &low);
        ParticleIndex(static_cast<float>(NumberArgument(state, 2)), &high);
        lua_pushnumber(state, ParticleGenerator().RandomInt(low, high));
        return 1;
    }

    static int RandomFloat(lua_State* state) {
        lua_pushnumber(state, ParticleGenerator().RandomFloat());
        return 1;
    }

    static void Register(lua_State* state, const char* name, TLuaRawFunction function,
                         TLuaParticleSystem* bound) {
        // Ends up as upvalue 2, where Target looks for it; a null pointer there means the running
        // system.
        lua_pushlightuserdata(state, bound);
        LuaPushFunction(state, function, 1);
        SetGlobalRaw(state, name);
    }
};

TLuaParticleSystem::TLuaParticleSystem(TParticleRenderer* renderer)
    : renderer_(renderer), collection_(std::make_unique<TParticleCollection>()) {
    // A renderer passed in is borrowed and has to outlive the system; the default one is owned.
    if (renderer_ == nullptr) {
        ownRenderer_ = std::make_unique<T2dParticleRenderer>();
        renderer_ = ownRenderer_.get();
    }
    TModuleState& module = Module();
    ParticleGenerator();
    ++module.liveSystems;
    if (settings_flag(kSharedSetting)) {
        systemNumber_ = module.nextSystemNumber++;
    }
    Init();
}

TLuaParticleSystem::~TLuaParticleSystem() {
    TModuleState& module = Module();
    // Otherwise a native in the shared script could still reach the destroyed system through this
    // pointer.
    if (module.running == this) {
        module.running = nullptr;
    }
    if (--module.liveSystems == 0) {
        module.generator.reset();
    }
    if (usesShared_ && module.sharedScript) {
        if (--module.sharedUsers == 0) {
            module.sharedScript.reset();
        } else {
            // Others still use the state, so only this system's Update copy is removed; the full
            // collection then frees what nothing else refers to.
            lua_State* state = module.sharedScript->GetState();
            lua_pushnil(state);
            SetGlobalRaw(state, Format("Update%d", systemNumber_).CStr());
            lua_gc(state, LUA_GCCOLLECT, 0);
        }
    }
    // The state is closed first, while the members its bound natives work on still exist.
    ownScript_.reset();
    collection_.reset();
}

bool TLuaParticleSystem::IsShared() const {
    return usesShared_;
}

void TLuaParticleSystem::ChooseScript() {
    TModuleState& module = Module();
    const bool shared = settings_flag(kSharedSetting);
    if (shared && module.sharedScript) {
        // A system that comes through here again must not be counted twice, or the count would
        // never get back to zero.
        if (!usesShared_) {
            ++module.sharedUsers;
            usesShared_ = true;
        }
        script_ = module.sharedScript.get();
        return;
    }
    ownScript_.reset();
    auto script = std::make_unique<TScript>();
    lua_State* state = script->GetState();
    lua_pushcfunction(state, luaopen_math);
    lua_pushstring(state, "math");
    lua_call(state, 1, 0);
    if (IsJitDisabled()) {
        DisableJit(state);
    }
    // Closed to scripts: the library fills it through its argument, and "__metatable" keeps
    // getmetatable from handing it out, so no script code can become a member's finalizer.
    lua_pushlightuserdata(state, const_cast<char*>(&kMemberMetatableKey));
    lua_newtable(state);
    lua_pushliteral(state, "__metatable");
    // With this field set, getmetatable answers false and setmetatable raises an error on a
    // member.
    lua_pushboolean(state, 0);
    lua_rawset(state, -3);
    lua_rawset(state, LUA_REGISTRYINDEX);
    // These two need only the module's generator, so they are bound to no system and work even
    // when none is running.
    TParticleNatives::Register(state, "RandomRange", &TParticleNatives::RandomRange, nullptr);
    TParticleNatives::Register(state, "RandomFloat", &TParticleNatives::RandomFloat, nullptr);
    if (shared) {
        module.sharedScript = std::move(script);
        module.sharedUsers = 1;
        usesShared_ = true;
        script_ = module.sharedScript.get();
    } else {
        ownScript_ = std::move(script);
        script_ = ownScript_.get();
    }
}

void TLuaParticleSystem::Init() {
    // In a shared state the renderer's init text below calls Allocate, which finds this system
    // only through here.
    Module().running = this;
    pendingProgram_.clear();
    animationProgram_.clear();
    creationProgram_.clear();
    pendingDepth_ = 0;
    pendingBroken_ = false;
    memberFunctions_.clear();
    memberSizes_.clear();
    collection_->Clear();
    pool_.reset();
    // Has to be worked out before ChooseScript, which creates the shared script and would make the
    // answer false for the very system that must load the library.
    const bool fresh = !(settings_flag(kSharedSetting) && Module().sharedScript);
    ChooseScript();
    static const struct {
        const char* name;
        TParticleCreator creator;
    } kOperations[] = {{"assign", &FAssign::Create},
                       {"lt", &FLt::Create},
                       {"le", &FLe::Create},
                       {"add", &FAdd::Create},
                       {"unm", &FUnm::Create},
                       {"mul", &FMul::Create},
                       {"div", &FDiv::Create},
                       {"sub", &FSub::Create},
                       {"index", &FIndex::Create},
                       {"vindex", &FVIndex::Create},
                       {"newindex", &FNewIndex::Create}};
    // Operators only get a creator under their name; the nodes in the next table also get a Lua
    // function.
    for (const auto& operation : kOperations) {
        creators_[operation.name] = operation.creator;
    }
    static const struct {
        const char* name;
        TParticleCreator creator;
    } kNamed[] = {{"fTimeScale", &FTimeScale::Create},
                  {"fAge", &FAge::Create},
                  {"fPick", &FPick::Create},
                  {"fSelect", &FSelect::Create},
                  {"fFade", &FFade::Create},
                  {"fHsl", &FHSL::Create},
                  {"fOpenCycle", &FOpenCycle::Create},
                  {"fClosedCycle", &FClosedCycle::Create},
                  {"fAlpha", &FAlpha::Create},
                  {"fDebug", &FDebug::Create},
                  {"fDistance", &FDistance::Create},
                  {"f2dRadius", &F2dRadius::Create},
                  {"f2dRotation", &F2dRotation::Create},
                  {"fVec", &FVec::Create},
                  {"fRange", &FRange::Create},
                  {"fExpire", &FExpire::Create},
                  {"fLess", &FLt::Create},
                  {"fLessEqual", &FLe::Create}};
    // The generated functions look up CreateValue when they are called, so they can be defined
    // before the library chunk has run.
    for (const auto& named : kNamed) {
        RegisterNode(named.name, named.creator);
    }
    RegisterNatives();
    lua_State* state = script_->GetState();
    if (fresh) {
        // Compiled into the program at build time; a shared state has run it already.
        const int top = lua_gettop(state);
        if (LoadBuiltinChunk(state, kLibraryChunkName) == 0) {
            // The library's single argument: its way to the metatable that scripts cannot obtain.
            PushParticleMemberMetatable(state);
            lua_pcall(state, 1, 0, 0);
        }
        lua_settop(state, top);
    }
    // Zeroed right before the init text, whose Allocate calls must place the renderer's members
    // from float 0 on, because the renderer reads them at fixed offsets.
    floatsPerParticle_ = 0;
    const TString init = renderer_->GetInitScript();
    RunBuiltIn(init.CStr(), size_t(init.ByteLength()), kRendererChunkName);
}

void TLuaParticleSystem::RegisterNode(const char* name, TParticleCreator creator) {
    creators_[name] = creator;
    // Our own fixed names only, never outside text.
    script_->DoLuaString(
        Format("function %s(...) return CreateValue('%s',{...}); end", name, name));
}

void TLuaParticleSystem::RegisterNatives() {
    lua_State* state = script_->GetState();
    // The globals of a shared state serve several systems, so they are bound to none and Target
    // falls back on the running one.
    TLuaParticleSystem* bound = usesShared_ ? nullptr : this;
    using N = TParticleNatives;
    const struct {
        const char* name;
        TLuaRawFunction function;
    } kNatives[] = {{"SetRendererOption1", &N::SetRendererOption<1>},
                    {"SetRendererOption2", &N::SetRendererOption<2>},
                    {"SetRendererOption3", &N::SetRendererOption<3>},
                    {"SetRendererOption4", &N::SetRendererOption<4>},
                    {"SetNumParticles", &N::SetNumParticles},
                    {"_SetTexture", &N::SetTexture},
                    {"CreateParticles", &N::CreateParticles},
                    {"Allocate", &N::Allocate},
                    {"CompileParam", &N::CompileParam},
                    {"GetParticleMemberParts", &N::GetParticleMemberParts},
                    {"GetParticleCount", &N::GetParticleCount},
                    {"AccumulateInitStream", &N::AccumulateInitStream},
                    {"AccumulateAnimStream", &N::AccumulateAnimStream},
                    {"Done", &N::Done}};
    for (const auto& native : kNatives) {
        N::Register(state, native.name, native.function, bound);
    }
}

// Runs a chunk of ours without an error handler; its errors are ignored.
void TLuaParticleSystem::RunBuiltIn(const char* text, size_t length, const char* chunkName) {
    lua_State* state = script_->GetState();
    const int top = lua_gettop(state);
    // The leading "=" makes Lua show the chunk name in messages exactly as given.
    const TString name = Format("=%s", chunkName);
    if (luaL_loadbuffer(state, text, length, name.CStr()) == 0) {
        lua_pcall(state, 0, LUA_MULTRET, 0);
    }
    lua_settop(state, top);
}

bool TLuaParticleSystem::LoadScript(const TString& nameOrText) {
    Module().running = this;
    creationCredit_ = 0.0f;
    lua_State* state = script_->GetState();
    // Text that contains ".lua" anywhere is taken as a file name, anything else as Lua source to
    // run directly.
    if (nameOrText.Find(".lua") < 0) {
        script_->DoLuaString(nameOrText);
    } else {
        if (!FileExists(nameOrText)) {
            return false;
        }
        // "fx/fire/spark.lua" gives the folder "fx/fire/" and the package path "fx/fire/?;fx/?".
        // SetTextureByName searches the same folder, so it must be set before the file runs.
        const int slash = nameOrText.FindChar('/', kStringReverse);
        folder_ = slash >= 0 ? nameOrText.Substring(0, slash + 1) : TString();
        script_->SetPackagePath(folder_ + "?;fx/?");
        const int top = lua_gettop(state);
        // Compiled once per file and kept as an asset: systems of the same effect load it
        // without reading and parsing the file again.
        TString error;
        const std::shared_ptr<TScriptCode> code =
            LoadScriptCode(nameOrText, script_->GetPackagePath(), &error);
        if (!code) {
            Alert(state, error);
            return false;
        }
        if (luaL_loadbuffer(state, code->GetCode().data(), code->GetCode().size(),
                            nameOrText.CStr()) != 0) {
            // luaL_loadbuffer leaves its message on top of the stack; it is read before lua_settop
            // removes it.
            Alert(state, lua_get_tstring(state, -1));
            lua_settop(state, top);
            return false;
        }
        {
            // The system is half set up until its file has run.
            TNativeReadScope read;
            script_->RunFunction(0, 0);
        }
        lua_settop(state, top);
    }
    if (usesShared_) {
        // Scripts in a shared state all define the same global "Update", so it is copied under
        // this system's number before the next script replaces it.
        GetGlobalRaw(state, "Update");
        SetGlobalRaw(state, Format("Update%d", systemNumber_).CStr());
    }
    done_ = false;
    return true;
}

void TLuaParticleSystem::Update(int milliseconds) {
    Module().running = this;
    lua_State* state = script_->GetState();
    const int top = lua_gettop(state);
    GetGlobalRaw(state, usesShared_ ? Format("Update%d", systemNumber_).CStr() : "Update");
    // A script without an Update function is fine: its particles are still animated below.
    if (lua_isfunction(state, -1)) {
        // Scripts count in seconds: 16 milliseconds arrive as about 0.016.
        lua_pushnumber(state, static_cast<float>(milliseconds) / 1000.0f);
        TNativeReadScope callback;
        script_->RunFunction(1, 0);
    }
    lua_settop(state, top);
    // Runs after the script, so particles created by this very Update are already animated by the
    // full elapsed time.
    Animate(milliseconds);
}

void TLuaParticleSystem::SetAlpha(float alpha) {
    // NaN fails the first comparison and becomes 0. The renderer multiplies a byte by this value
    // and depends on the range 0 to 1.
    alpha_ = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
}

void TLuaParticleSystem::Draw(const TVec3* position) {
    // The renderer reads its own members from every block; a layout without them (its init
    // text failed) is not drawn.
    if (collection_->GetLiveCount() > 0 && floatsPerParticle_ >= renderer_->GetDefaultCount()) {
        renderer_->Draw(position, alpha_, collection_->GetLiveList(), collection_->GetCapacity());
    }
}

int TLuaParticleSystem::GetParticleCount() const {
    return collection_->GetLiveCount();
}

int TLuaParticleSystem::AddMember(const TString& name, TParticleFunction* node) {
    memberFunctions_.push_back(node);
    // The first function gets -1, the second -2; -index - 1 leads back to its place in the vector.
    // The node is kept as a bare pointer, so its owner must keep it alive as long as the system
    // can use it.
    const int index = -static_cast<int>(memberFunctions_.size());
    const TMemberWord word{static_cast<int16_t>(index), node->GetResultSize(0, nullptr)};
    lua_State* state = script_->GetState();
    PushMember(state, word);
    SetGlobalRaw(state, name.CStr());
    node->SetName(name);
    return index;
}

// Takes the function number from 0 up, not the negative member index: member -3 is function 2.
// Answers null when out of range.
TParticleFunction* TLuaParticleSystem::GetMemberFunction(int index) const {
    return index >= 0 && index < static_cast<int>(memberFunctions_.size())
               ? memberFunctions_[size_t(index)]
               : nullptr;
}

void TLuaParticleSystem::SeedGenerator(uint32_t seed) {
    ParticleGenerator().Seed(seed);
}

std::shared_ptr<TParticleFunction> TLuaParticleSystem::CreateNode(const TString& name) {
    auto found = creators_.find(name);
    if (found == creators_.end()) {
        return nullptr;
    }
    // Each call makes a new node, so nodes that keep state, such as the cycle counters, do not
    // share it between uses.
    return std::shared_ptr<TParticleFunction>(found->second());
}

void TLuaParticleSystem::SetNumParticles(int count) {
    // The extra float keeps the array from being empty when the count is 0. The assignment frees
    // the old pool, so Setup has to follow at once to give the collection the new blocks.
    pool_ = std::make_unique<float[]>(size_t(count) * floatsPerParticle_ + 1);
    collection_->Setup(count, floatsPerParticle_, pool_.get());
}

// The layout is the same for every particle, so callers do this once per pass and then only change
// `values` and `alive`. The view points into memberSizes_, so no member may be allocated while it
// is in use.
void TLuaParticleSystem::PrepareView(TParticleView& view, uint32_t elapsed) {
    view.counts = memberSizes_.data();
    view.offsets[0] = 0;
    view.SetSizes(0, view.counts, static_cast<int>(memberSizes_.size()));
    view.elapsed = elapsed;
}

void TLuaParticleSystem::CreateParticles(float count) {
    if (collection_->GetCapacity() == 0) {
        return;
    }
    // Fractions carry over between calls. With 0.5 per call the first creates a particle and
    // leaves -0.5, the second reaches 0 and creates none, the third creates one again.
    creationCredit_ += count;
    TParticleScratch scratch;
    TParticleView view;
    PrepareView(view, 0);
    TParticleEvalContext context;
    context.system = this;
    context.stack = &scratch.stack;
    // If the init text failed, the block may be shorter than the renderer's defaults; the copy
    // must not run past it.
    const int defaults = std::min(renderer_->GetDefaultCount(), int(floatsPerParticle_));
    while (creationCredit_ > 0.0f) {
        creationCredit_ -= 1.0f;
        float* block = collection_->PeekFree();
        if (block == nullptr) {
            // With no free block the remaining credit is dropped, so particles that could not be
            // made do not appear in a burst later.
            creationCredit_ = 0.0f;
            break;
        }
        // Blocks are used again, so the previous particle's values have to go; members beyond the
        // renderer's defaults start at 0.
        std::fill(block, block + floatsPerParticle_, 0.0f);
        std::copy(renderer_->GetDefaults(), renderer_->GetDefaults() + defaults, block);
        view.values = block;
        view.alive = true;
        RunParticleProgram(creationProgram_, view, context);
        // PeekFree only looked at the block. It joins the live list here, once its values are
        // complete.
        collection_->Revive();
    }
}

void TLuaParticleSystem::Animate(int milliseconds) {
    if (collection_->GetLiveCount() == 0) {
        return;
    }
    TParticleScratch scratch;
    TParticleView view;
    // A negative time would turn into a huge unsigned one.
    PrepareView(view, static_cast<uint32_t>(std::max(milliseconds, 0)));
    TParticleEvalContext context;
    context.system = this;
    context.stack = &scratch.stack;
    TParticleCollection::TList& live = *collection_->GetLiveList();
    for (auto at = live.begin(); at != live.end();) {
        // The iterator moves on before the program runs, because Kill takes this node out of the
        // live list.
        auto node = at++;
        view.values = *node;
        view.alive = true;
        RunParticleProgram(animationProgram_, view, context);
        // Set to true for each particle above; a program that clears it ends the particle.
        if (!view.alive) {
            collection_->Kill(node);
        }
    }
}

void TLuaParticleSystem::Accumulate(TParticleProgram& program) {
    // A pending program marked broken is dropped whole rather than added in part. The pending
    // state is reset either way, so the next one starts clean. Appending keeps the statements in
    // script order.
    if (!pendingBroken_) {
        program.insert(program.end(), pendingProgram_.begin(), pendingProgram_.end());
    }
    pendingProgram_.clear();
    pendingDepth_ = 0;
    pendingBroken_ = false;
}

void TLuaParticleSystem::SetTextureByName(const TString& name) {
    TAssetManager* manager = TAssetManager::Get();
    std::shared_ptr<TAsset> asset;
    if (manager != nullptr) {
        // Assets the manager already knows come first, by plain name and then within the script's
        // folder; only then is one loaded, in the same order. For "spark" and folder "fx/fire/"
        // the names tried are "spark" and "fx/fire/spark".
        asset = UsableAsset(manager->FindAsset(name));
        if (!asset) {
            asset = UsableAsset(manager->FindAsset(folder_ + name));
        }
    }
    if (!asset) {
        asset = UsableAsset(LoadTextureAsset(name));
    }
    // With an empty folder this would only repeat the attempt just made.
    if (!asset && folder_.IsNotEmpty()) {
        asset = UsableAsset(LoadTextureAsset(folder_ + name));
    }
    // If nothing usable was found, the renderer keeps the texture it has.
    if (std::shared_ptr<TTexture> texture = AssetCastToTexture(asset)) {
        renderer_->SetTexture(texture);
    }
}

}  // namespace KS50
