// The particle expression machine: nodes (TParticleFunction and its classes), the value stack
// they work on, the view of the particle being processed, the context of one evaluation, the
// compiled instruction and the program runner. Effects are written in Lua, but their per-particle
// arithmetic runs here: every frame a program runs once for each live particle.
//
// Every value is a vector of 1 to 4 floats. A node reads its arguments from the scratch stack
// entries the context designates and pushes at most one result. Nodes check what they read and
// write: a node whose arguments do not fit returns false, which stops that particle's program
// for the step, and nothing outside the scratch storage and the particle's own floats is read
// or written.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/string.h"

namespace KS50 {

class TLuaParticleSystem;
class TParticleFunction;
class TRandom;

// A class id: the class's creator (a function making a new node), compared for identity.
using TParticleCreator = TParticleFunction* (*)();

// Entries of a stack are 1 to 4 floats, indexed by a byte: at most 255 of them.
class TParticleStack {
public:
    static constexpr int kMaxEntries = 255;
    static constexpr int kMaxComponents = 4;

    // Sets top to start + number, copies the counts in (unless they are the stack's own) and
    // recomputes the offsets of the entries after start. False, changing nothing, when the
    // entries would pass the stack's reach.
    bool SetSizes(int start, const uint8_t* sizes, int number);
    int32_t GetOffset(int index) const { return offsets[index]; }
    float* GetValues(int32_t offset) const { return values + offset; }
    // The floats of all entries below top.
    int32_t GetTotal() const { return offsets[top]; }

    float* values = nullptr;
    uint8_t* counts = nullptr;
    int32_t offsets[kMaxEntries + 1] = {};
    int32_t top = 0;
};

// The particle being processed: its members are the entries (values = its float block).
class TParticleView : public TParticleStack {
public:
    uint32_t elapsed = 0;  // milliseconds of the step; 0 while particles are created
    bool alive = true;     // a node clears it to kill the particle
};

struct TParticleEvalContext {
    TLuaParticleSystem* system = nullptr;
    TParticleStack* stack = nullptr;
    uint8_t current = 0;  // the first argument of the node; after a push, the next free entry
    uint8_t top = 0;
    uint8_t argumentCount = 0;

    // Designates the top `count` entries as the arguments; false (nothing changed) when
    // fewer are in use.
    // Both run for every node of every particle at every step: kept inline.
    bool PrepareCall(uint8_t count) {
        if (top < count) {
            return false;
        }
        current = static_cast<uint8_t>(top - count);
        argumentCount = count;
        return true;
    }
    // Pushes n floats (1 to 4) at entry `current`; false when n is out of range or the stack
    // is full.
    bool Push(const float* floats, int n) {
        if (n < 1 || n > TParticleStack::kMaxComponents || current >= TParticleStack::kMaxEntries) {
            return false;
        }
        TParticleStack& s = *stack;
        const int32_t offset = s.offsets[current];
        s.counts[current] = static_cast<uint8_t>(n);
        s.offsets[current + 1] = offset + n;
        // At most four floats: a loop the compiler unrolls beats a call to memcpy.
        float* out = s.values + offset;
        for (int i = 0; i < n; ++i) {
            out[i] = floats[i];
        }
        ++current;
        s.top = current;
        top = current;
        return true;
    }

    // Argument k of the node being evaluated.
    int Size(int k) const { return stack->counts[current + k]; }
    float* Arg(int k) const { return stack->values + stack->offsets[current + k]; }
};

// The scratch stack of one run: fixed storage, set up once per step.
class TParticleScratch {
public:
    TParticleScratch();
    TParticleStack stack;

private:
    float values_[TParticleStack::kMaxEntries * TParticleStack::kMaxComponents] = {};
    uint8_t counts_[TParticleStack::kMaxEntries] = {};
};

// The commonest nodes move floats (a constant onto the stack, a member of the particle onto
// the stack, the top of the stack into the particle) or do one simple sum (a + b, a scaled by
// the step, the step). The runner does those itself instead of calling the node, with the
// node's own checks.
enum class TParticleDirect : uint8_t { kNone, kPush, kMember, kAssign, kAdd, kTimeScale, kAge };

struct TParticleDirectForm {
    TParticleDirect kind = TParticleDirect::kNone;
    uint8_t size = 0;               // kPush, kMember: floats pushed
    int16_t base = 0;               // kMember, kAssign: the particle's first float
    const float* values = nullptr;  // kPush: the constant, owned by the node
};

class TParticleFunction {
public:
    TParticleFunction() = default;
    virtual ~TParticleFunction() = default;
    TParticleFunction(const TParticleFunction&) = delete;
    TParticleFunction& operator=(const TParticleFunction&) = delete;

    static TParticleCreator ClassId();

    virtual const char* GetClassName() const { return "TParticleFunction"; }
    virtual bool IsKindOf(TParticleCreator id) const { return id == ClassId(); }
    virtual bool IsA(TParticleCreator id) const { return id == ClassId(); }
    virtual void Hook() {}
    // The component count of the result for these argument sizes (0: pushes nothing).
    virtual uint8_t GetResultSize(uint8_t count, const uint8_t* sizes) = 0;
    virtual bool Evaluate(TParticleView& view, TParticleEvalContext& context) = 0;
    // Whether arguments of these counts pass the node's checks; a compiler reports a program
    // that will fail at run time. Nodes that check nothing accept all.
    virtual bool Accepts(uint8_t count, const uint8_t* sizes) const;
    // What the runner may do in the node's place (kNone: call Evaluate).
    virtual TParticleDirectForm GetDirectForm() const { return {}; }

    const TString& GetName() const { return name_; }
    void SetName(const TString& name) { name_ = name; }
    // Where the script compiled this node; a node reports its faults there, once.
    void SetSource(const TString& file, int line);

protected:
    void Report(const TString& message);

private:
    TString name_;
    TString file_;
    int line_ = 0;
    bool reported_ = false;
};

struct TParticleInstruction {
    std::shared_ptr<TParticleFunction> function;
    uint8_t argumentCount = 0;
    TParticleDirectForm direct;
};

// An instruction of the node, with its direct form when it has one.
TParticleInstruction MakeParticleInstruction(std::shared_ptr<TParticleFunction> node,
                                             uint8_t argumentCount);

using TParticleProgram = std::vector<TParticleInstruction>;

// Runs a program over the particle the view shows; false when a node failed, which skips the
// rest of it.
bool RunParticleProgram(const TParticleProgram& program, TParticleView& view,
                        TParticleEvalContext& context);

// Converts a float to an index by truncation toward zero; false for NaN and values beyond
// what any index reaches, which never reach an integer conversion.
bool ParticleIndex(float value, int* out);

// The generator every random node draws from, shared by all particle systems of the process.
TRandom& ParticleGenerator();

// The framework's failure reporter; one instance for the process.
class TFailure {
public:
    virtual ~TFailure() = default;
    // Logs "file(line): message".
    virtual void Fail(const TString& message, int line, const TString& file);
    virtual void Message(const TString& text);

    static TFailure* Get();
};

}  // namespace KS50
