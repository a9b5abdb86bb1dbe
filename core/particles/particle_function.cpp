/*
 * Keeps the value stack of the particle expression machine, runs compiled programs over one
 * particle and logs node failures. The runner walks the instructions in order, designates the top
 * stack entries as arguments, does the simple direct forms itself and calls Evaluate for the rest.
 * Results pass from one instruction to the next on the scratch stack, while assignments write
 * straight into the particle's floats, so a failing instruction leaves earlier writes in place.
 */
#include "core/particles/particle_function.h"

#include <cmath>
#include <cstring>

#include "core/debug/log.h"
#include "core/particles/particle_kernels.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

// The base class is abstract, so there is nothing to make; the function's address still serves as
// the class's identity.
TParticleFunction* CreateNothing() {
    return nullptr;
}

}  // namespace

// offsets[start] must be right already, since the later offsets add up from it. Counts {3, 1, 4}
// from entry 0 give offsets 0, 3, 4, 8, and GetTotal() is then 8.
bool TParticleStack::SetSizes(int start, const uint8_t* sizes, int number) {
    if (start < 0 || number < 0 || start + number > kMaxEntries) {
        return false;
    }
    if (sizes != counts + start) {
        std::memcpy(counts + start, sizes, static_cast<size_t>(number));
    }
    top = start + number;
    for (int i = start; i < start + number; ++i) {
        offsets[i + 1] = offsets[i] + counts[i];
    }
    return true;
}

TParticleScratch::TParticleScratch() {
    stack.values = values_;
    stack.counts = counts_;
}

TParticleCreator TParticleFunction::ClassId() {
    return &CreateNothing;
}

bool TParticleFunction::Accepts(uint8_t, const uint8_t*) const {
    return true;
}

void TParticleFunction::SetSource(const TString& file, int line) {
    file_ = file;
    line_ = line;
}

// After its first message a node stays silent, even about a different fault, so a node run for
// many particles cannot flood the log.
void TParticleFunction::Report(const TString& message) {
    if (!reported_) {
        reported_ = true;
        TFailure::Get()->Fail(message, line_, file_);
    }
}

TParticleInstruction MakeParticleInstruction(std::shared_ptr<TParticleFunction> node,
                                             uint8_t argumentCount) {
    TParticleInstruction instruction;
    instruction.direct = node->GetDirectForm();
    // The direct form has to be read before this move empties node. Holding the node also keeps
    // alive the constant that direct.values may point to.
    instruction.function = std::move(node);
    instruction.argumentCount = argumentCount;
    return instruction;
}

bool RunParticleProgram(const TParticleProgram& program, TParticleView& view,
                        TParticleEvalContext& context) {
    context.current = 0;
    context.top = 0;
    for (const TParticleInstruction& instruction : program) {
        if (!context.PrepareCall(instruction.argumentCount)) {
            return false;
        }
        const TParticleDirectForm& direct = instruction.direct;
        switch (direct.kind) {
            case TParticleDirect::kPush:
                if (!context.Push(direct.values, direct.size)) {
                    return false;
                }
                break;
            case TParticleDirect::kMember:
                // A layout from another system, or a stale member, is refused.
                if (direct.base + direct.size > view.GetTotal() ||
                    !context.Push(view.values + direct.base, direct.size)) {
                    return false;
                }
                break;
            case TParticleDirect::kAssign:
                if (!particle_kernels::AssignAt(view, context, direct.base)) {
                    return false;
                }
                break;
            case TParticleDirect::kAdd:
                if (!particle_kernels::Add(context)) {
                    return false;
                }
                break;
            case TParticleDirect::kTimeScale:
                if (!particle_kernels::TimeScale(view, context)) {
                    return false;
                }
                break;
            case TParticleDirect::kAge:
                if (!particle_kernels::Age(view, context)) {
                    return false;
                }
                break;
            default:
                if (!instruction.function->Evaluate(view, context)) {
                    return false;
                }
        }
        // After a push, current is one past the result; without one it still marks the first
        // argument. Either way the arguments are dropped: with two entries in use, Add reads 0 and
        // 1, writes 0 and leaves top at 1.
        context.top = context.current;
    }
    return true;
}

bool ParticleIndex(float value, int* out) {
    // Written as a negated test because NaN makes the comparison false and so is refused too.
    // Accepted values lose their fraction: 2.9 gives 2 and -0.5 gives 0.
    if (!(std::fabs(value) < 16777216.0f)) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

void TFailure::Fail(const TString& message, int line, const TString& file) {
    Log(Format("%s(%d): %s", file, line, message));
}

void TFailure::Message(const TString& text) {
    Log(Format("%s", text));
}

TFailure* TFailure::Get() {
    static TFailure instance;
    return &instance;
}

}  // namespace KS50
