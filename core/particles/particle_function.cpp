#include "core/particles/particle_function.h"

#include <cmath>
#include <cstring>

#include "core/debug/log.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

TParticleFunction* CreateNothing() {
    return nullptr;
}

}  // namespace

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
            case TParticleDirect::kAssign: {
                if (context.argumentCount != 1 || direct.base + context.Size(0) > view.GetTotal()) {
                    return false;
                }
                const int size = context.Size(0);
                const float* value = context.Arg(0);
                for (int i = 0; i < size; ++i) {
                    view.values[direct.base + i] = value[i];
                }
                break;
            }
            case TParticleDirect::kAdd: {
                if (context.argumentCount != 2 || context.Size(1) < context.Size(0)) {
                    return false;
                }
                const int size = context.Size(0);
                float out[TParticleStack::kMaxComponents];
                const float* a = context.Arg(0);
                const float* b = context.Arg(1);
                for (int j = 0; j < size; ++j) {
                    out[j] = a[j] + b[j];
                }
                if (!context.Push(out, size)) {
                    return false;
                }
                break;
            }
            case TParticleDirect::kTimeScale: {
                if (context.argumentCount != 1) {
                    return false;
                }
                const int size = context.Size(0);
                const float elapsed = static_cast<float>(view.elapsed);
                float out[TParticleStack::kMaxComponents];
                for (int j = 0; j < size; ++j) {
                    out[j] = context.Arg(0)[j] * elapsed / 1000.0f;
                }
                if (!context.Push(out, size)) {
                    return false;
                }
                break;
            }
            case TParticleDirect::kAge: {
                const float elapsed = static_cast<float>(view.elapsed);
                if (context.argumentCount != 0 || !context.Push(&elapsed, 1)) {
                    return false;
                }
                break;
            }
            default:
                if (!instruction.function->Evaluate(view, context)) {
                    return false;
                }
        }
        context.top = context.current;
    }
    return true;
}

bool ParticleIndex(float value, int* out) {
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
