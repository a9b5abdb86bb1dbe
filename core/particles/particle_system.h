// TLuaParticleSystem: one particle effect. Its Lua script declares the members each particle
// carries, sizes the pool and writes the birth and per-step rules as arithmetic on members;
// those expressions compile into native programs (the creation program, run once for each new
// particle, and the animation program, run for every live particle at every update). The
// script's Update spawns particles; the renderer draws them.
//
// A fault in an effect is logged with the effect's file and line and never stops the game: a
// statement that could threaten memory is dropped whole, one whose arguments merely do not fit
// stays and fails at run time for that particle and step.
//
// With the setting `lpsonescript` all systems share one Lua state; the natives then act on the
// system running now (set by Init, LoadScript and Update) and raise a Lua error when none is.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "core/particles/particle_function.h"
#include "core/text/string.h"

struct lua_State;

namespace KS50 {

class TParticleCollection;
class TParticleRenderer;
class TRandom;
class TScript;

// Pushes the metatable of particle members: kept in the registry, so no script can reach it or
// give members a finalizer; nil on a state that has none.
void PushParticleMemberMetatable(lua_State* state);

class TLuaParticleSystem {
public:
    // Limits that keep a particle inside the node stack's reach.
    static constexpr int kMaxMemberSize = 4;
    static constexpr int kMaxFloatsPerParticle = 255;
    static constexpr int kMaxParticles = 100000;
    static constexpr const char* kLibraryChunkName = "particles.lua";
    static constexpr const char* kRendererChunkName =
        "TLuaParticleSystem ParticleRenderer init string";

    // With a null renderer the system makes a 2D renderer of its own.
    explicit TLuaParticleSystem(TParticleRenderer* renderer = nullptr);
    virtual ~TLuaParticleSystem();
    TLuaParticleSystem(const TLuaParticleSystem&) = delete;
    TLuaParticleSystem& operator=(const TLuaParticleSystem&) = delete;

    // A file name containing ".lua" (found beside the script and in "fx/"), else Lua text.
    virtual bool LoadScript(const TString& nameOrText);
    virtual void Update(int milliseconds);

    void Init();
    void SetAlpha(float alpha);
    float GetAlpha() const { return alpha_; }
    void Draw(const TVec3* position);
    int GetParticleCount() const;
    TScript* GetScript() const { return script_; }
    // Registers a node of the caller's (kept alive by the caller) as a member under `name`.
    int AddMember(const TString& name, TParticleFunction* node);
    // Member function `index`, or null past the list.
    TParticleFunction* GetMemberFunction(int index) const;

    TParticleCollection* GetCollection() const { return collection_.get(); }
    TParticleRenderer* GetRenderer() const { return renderer_; }
    uint8_t GetFloatsPerParticle() const { return floatsPerParticle_; }
    bool IsDone() const { return done_; }
    float GetCreationCredit() const { return creationCredit_; }
    size_t GetCreationProgramSize() const { return creationProgram_.size(); }
    size_t GetAnimationProgramSize() const { return animationProgram_.size(); }

    // Reseeds the process-wide generator (tests want repeatable effects).
    static void SeedGenerator(uint32_t seed);

private:
    friend class TParticleNatives;

    void ChooseScript();
    void RegisterNatives();
    void RegisterNode(const char* name, TParticleCreator creator);
    void RunBuiltIn(const char* text, size_t length, const char* chunkName);
    std::shared_ptr<TParticleFunction> CreateNode(const TString& name);
    void SetNumParticles(int count);
    void CreateParticles(float count);
    void Animate(int milliseconds);
    void Accumulate(TParticleProgram& program);
    // "CompileParam" on the value at stack index 1: the result count, or -1 with a Lua error
    // on top for the caller to raise (no C++ object may be live across a raise).
    int CompileValue(lua_State* state);
    int CompileTable(lua_State* state);
    // Appends to the pending statement and tracks the scratch depth it will need.
    void AppendPending(lua_State* state, std::shared_ptr<TParticleFunction> node, int count,
                       int resultSize);
    // Replaces an assignment to a constant place by one node; false when it does not apply.
    bool FuseAssignment(const TParticleFunction& node, uint8_t count, const uint8_t* sizes,
                        const TString& file, int line);
    // A fault that could threaten memory: the pending statement is dropped whole, reported once.
    void DropPending(lua_State* state, const TString& message);
    void SetTextureByName(const TString& name);
    void PrepareView(TParticleView& view, uint32_t elapsed);
    bool IsShared() const;

    std::unique_ptr<TParticleRenderer> ownRenderer_;
    TParticleRenderer* renderer_;
    std::unique_ptr<TParticleCollection> collection_;
    TScript* script_ = nullptr;
    std::unique_ptr<TScript> ownScript_;
    bool usesShared_ = false;
    int systemNumber_ = 0;
    TString folder_;
    std::unique_ptr<float[]> pool_;
    uint8_t floatsPerParticle_ = 0;
    std::vector<uint8_t> memberSizes_;
    std::vector<TParticleFunction*> memberFunctions_;
    std::map<TString, TParticleCreator> creators_;
    TParticleProgram creationProgram_;
    TParticleProgram animationProgram_;
    TParticleProgram pendingProgram_;
    // Compile bookkeeping of the pending statement.
    int pendingDepth_ = 0;
    bool pendingBroken_ = false;
    float alpha_ = 1.0f;
    bool done_ = false;
    float creationCredit_ = 0.0f;
};

}  // namespace KS50
