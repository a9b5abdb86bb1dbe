// The built-in particle nodes. Constants and member reads (FPush, FGetParticleParam) are
// built by the compiler directly and answer the class test as TParticleFunction; every other
// node class has a creator, whose address is its class id, and a script name under which the
// particle system registers it.
#pragma once

#include <cstdint>

#include "core/particles/particle_function.h"

namespace KS50 {

// The class test and creator every named node shares.
template <class Derived>
class TParticleNode : public TParticleFunction {
public:
    // The caller owns the node (the compiler puts it into a shared pointer at once).
    static TParticleFunction* Create() { return new Derived(); }
    static TParticleCreator ClassId() { return &Create; }

    const char* GetClassName() const override { return Derived::kClassName; }
    bool IsKindOf(TParticleCreator id) const override {
        return id == ClassId() || id == TParticleFunction::ClassId();
    }
    bool IsA(TParticleCreator id) const override { return IsKindOf(id); }
};

// A constant of N floats.
template <int N>
class FPush final : public TParticleFunction {
public:
    explicit FPush(const float* values) {
        for (int i = 0; i < N; ++i) {
            values_[i] = values[i];
        }
    }
    uint8_t GetResultSize(uint8_t, const uint8_t*) override { return N; }
    bool Evaluate(TParticleView&, TParticleEvalContext& context) override {
        return context.Push(values_, N);
    }
    const float* GetValues() const { return values_; }
    TParticleDirectForm GetDirectForm() const override {
        return {TParticleDirect::kPush, N, 0, values_};
    }

private:
    float values_[N];
};

// A member assignment whose place is known when it is compiled: the value goes to the
// particle's floats from `base` on. The compiler makes it of an assignment to constant
// place and size, the common statement, which then runs one node instead of three; it
// checks and fails as the assignment does.
class FAssignTo final : public TParticleFunction {
public:
    explicit FAssignTo(int base) : base_(base) {}
    uint8_t GetResultSize(uint8_t, const uint8_t*) override { return 0; }
    TParticleDirectForm GetDirectForm() const override {
        if (base_ > INT16_MAX) {
            return {};
        }
        return {TParticleDirect::kAssign, 0, static_cast<int16_t>(base_), nullptr};
    }
    bool Evaluate(TParticleView& view, TParticleEvalContext& context) override;

private:
    int base_;
};

// A member of the particle (index 0 and up: its float offset) or a member function of the
// running system (index -1 and down: function number -index - 1).
class FGetParticleParam final : public TParticleFunction {
public:
    FGetParticleParam(int16_t index, uint8_t size) : index_(index), size_(size) {}
    uint8_t GetResultSize(uint8_t, const uint8_t*) override { return size_; }
    TParticleDirectForm GetDirectForm() const override {
        if (index_ < 0) {
            return {};  // a member function runs as itself
        }
        return {TParticleDirect::kMember, size_, static_cast<int16_t>(index_ & 0xFF), nullptr};
    }
    bool Evaluate(TParticleView& view, TParticleEvalContext& context) override;

private:
    int16_t index_;
    uint8_t size_;
};

// Declares a node class with the usual three operations and its direct form: kNone, or the
// kind of work the runner does itself in the node's place (its Evaluate does the same).
#define KS50_PARTICLE_DIRECT_NODE(Class, Kind)                                      \
    class Class final : public TParticleNode<Class> {                               \
    public:                                                                         \
        static constexpr const char* kClassName = #Class;                           \
        uint8_t GetResultSize(uint8_t count, const uint8_t* sizes) override;        \
        bool Evaluate(TParticleView& view, TParticleEvalContext& context) override; \
        bool Accepts(uint8_t count, const uint8_t* sizes) const override;           \
        TParticleDirectForm GetDirectForm() const override { return {Kind}; }       \
    };
#define KS50_PARTICLE_NODE(Class) KS50_PARTICLE_DIRECT_NODE(Class, TParticleDirect::kNone)

KS50_PARTICLE_NODE(FAssign)
KS50_PARTICLE_DIRECT_NODE(FAdd, TParticleDirect::kAdd)
KS50_PARTICLE_NODE(FSub)
KS50_PARTICLE_NODE(FMul)
KS50_PARTICLE_NODE(FDiv)
KS50_PARTICLE_NODE(FUnm)
KS50_PARTICLE_NODE(FLt)
KS50_PARTICLE_NODE(FLe)
KS50_PARTICLE_NODE(FIndex)
KS50_PARTICLE_NODE(FVIndex)
KS50_PARTICLE_NODE(FNewIndex)
KS50_PARTICLE_DIRECT_NODE(FTimeScale, TParticleDirect::kTimeScale)
KS50_PARTICLE_DIRECT_NODE(FAge, TParticleDirect::kAge)
KS50_PARTICLE_NODE(FExpire)
KS50_PARTICLE_NODE(FVec)
KS50_PARTICLE_NODE(FHSL)
KS50_PARTICLE_NODE(FDistance)
KS50_PARTICLE_NODE(FRange)
KS50_PARTICLE_NODE(FPick)
KS50_PARTICLE_NODE(FSelect)
KS50_PARTICLE_NODE(FFade)
KS50_PARTICLE_NODE(FAlpha)
KS50_PARTICLE_NODE(F2dRadius)
KS50_PARTICLE_NODE(F2dRotation)
KS50_PARTICLE_NODE(FDebug)

#undef KS50_PARTICLE_NODE
#undef KS50_PARTICLE_DIRECT_NODE

// fOpenCycle(a, b, steps) and fClosedCycle: a + f x (b - a) for f stepping from 0 by one
// step per evaluation, wrapping; closed reaches b on the last step, open never does.
bool AcceptsCycle(uint8_t count, const uint8_t* sizes);
bool StepCycle(TParticleEvalContext& context, bool closed, uint32_t& counter);

// The counter belongs to the node: successive evaluations take successive steps.
template <class Derived, bool kClosed>
class TCycleNode : public TParticleNode<Derived> {
public:
    uint8_t GetResultSize(uint8_t, const uint8_t*) override { return 1; }
    bool Accepts(uint8_t count, const uint8_t* sizes) const override {
        return AcceptsCycle(count, sizes);
    }
    bool Evaluate(TParticleView&, TParticleEvalContext& context) override {
        return StepCycle(context, kClosed, counter_);
    }

private:
    uint32_t counter_ = 0;
};

class FOpenCycle final : public TCycleNode<FOpenCycle, false> {
public:
    static constexpr const char* kClassName = "FOpenCycle";
};

class FClosedCycle final : public TCycleNode<FClosedCycle, true> {
public:
    static constexpr const char* kClassName = "FClosedCycle";
};

}  // namespace KS50
