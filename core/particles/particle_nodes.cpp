/*
 * Implements the operations a particle program is built from: member access, arithmetic,
 * comparison, indexing, time, vectors, colours, random choice and blending. Accepts and
 * GetResultSize answer from argument sizes alone, before a run, while Evaluate works on the real
 * values and repeats the checks it needs to stay inside the stack and the particle. A result is
 * pushed at the entry of the first argument, so a node must finish reading its arguments before it
 * pushes. Nodes that push nothing leave the context as it was, and the runner then drops their
 * arguments. The random nodes share one generator.
 */
#include "core/particles/particle_nodes.h"

#include <cmath>
#include <cstring>

#include "core/math/random.h"
#include "core/particles/particle_kernels.h"
#include "core/particles/particle_system.h"
#include "core/render/color.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

constexpr float kPi = 3.1415927410125732f;

// With a count of 0 the sizes are not touched, which matters because FIndex asks a member function
// for its result size with 0 and a null pointer.
uint8_t FirstSize(uint8_t count, const uint8_t* sizes) {
    return count > 0 ? sizes[0] : 0;
}

bool AllScalars(uint8_t count, const uint8_t* sizes) {
    for (int i = 0; i < count; ++i) {
        if (sizes[i] != 1) {
            return false;
        }
    }
    return true;
}

// The argument at `k` pushed unchanged, with its own component count.
bool PushArgument(TParticleEvalContext& c, int k) {
    // Size and floats are taken first because Push overwrites the first argument and moves
    // current, after which Size(k) and Arg(k) refer to other entries.
    const int size = c.Size(k);
    float copy[TParticleStack::kMaxComponents];
    std::memcpy(copy, c.Arg(k), sizeof(float) * size_t(size));
    return c.Push(copy, size);
}

// a op s with a scalar s.
template <typename Op>
bool ByScalar(TParticleEvalContext& c, Op op) {
    if (c.argumentCount != 2 || c.Size(1) != 1) {
        return false;
    }
    float out[TParticleStack::kMaxComponents];
    const float* a = c.Arg(0);
    const float s = c.Arg(1)[0];
    for (int j = 0; j < c.Size(0); ++j) {
        out[j] = op(a[j], s);
    }
    return c.Push(out, c.Size(0));
}

// Pushes 1 or 0, the form FExpire and FSelect can take as input. With the < and <= used here, a
// NaN on either side gives 0.
template <typename Op>
bool Compare(TParticleEvalContext& c, Op op) {
    if (c.argumentCount != 2 || c.Size(0) != 1 || c.Size(1) != 1) {
        return false;
    }
    const float out = op(c.Arg(0)[0], c.Arg(1)[0]) ? 1.0f : 0.0f;
    return c.Push(&out, 1);
}

bool PushScalar(TParticleEvalContext& c, float value) {
    return c.Push(&value, 1);
}

using particle_kernels::Componentwise;

}  // namespace

bool FGetParticleParam::Evaluate(TParticleView& view, TParticleEvalContext& context) {
    // A non-negative index_ carries the member's first float in its low byte: offset 6 with size_
    // 3 pushes floats 6 to 8 and needs a particle of at least 9.
    if (index_ >= 0) {
        const int offset = index_ & 0xFF;
        if (offset + size_ > view.GetTotal()) {
            return false;  // a layout from another system, or a stale member
        }
        return context.Push(view.values + offset, size_);
    }
    // A negative index_ names a member function, counted from -1: -1 is function 0, -2 is function
    // 1. It runs in this node's context, so its push lands where this node's own result would.
    // Without a system there is nothing to look up and the node fails.
    TParticleFunction* function =
        context.system ? context.system->GetMemberFunction(-index_ - 1) : nullptr;
    return function != nullptr && function->Evaluate(view, context);
}

// --- assignment and arithmetic ---

bool FAssignTo::Evaluate(TParticleView& view, TParticleEvalContext& c) {
    return particle_kernels::AssignAt(view, c, base_);
}

uint8_t FAssign::GetResultSize(uint8_t, const uint8_t*) {
    return 0;
}
bool FAssign::Accepts(uint8_t count, const uint8_t*) const {
    return count == 3;
}
bool FAssign::Evaluate(TParticleView& view, TParticleEvalContext& c) {
    int base = 0;
    // Argument 1 is the destination and argument 0 the value. ParticleIndex cuts off the fraction
    // and bounds the index, so the sum with the size cannot overflow. Nothing is written unless
    // the whole value fits.
    if (c.argumentCount != 3 || !ParticleIndex(c.Arg(1)[0], &base) || base < 0 ||
        base + c.Size(0) > view.GetTotal()) {
        return false;
    }
    std::memcpy(view.values + base, c.Arg(0), sizeof(float) * size_t(c.Size(0)));
    return true;
}

// The first argument sets the width of the result, and extra components of the second are ignored:
// (1, 2) + (10, 20, 30) gives (11, 22). Swapped, the shorter second argument makes the node fail.
uint8_t FAdd::GetResultSize(uint8_t count, const uint8_t* sizes) {
    return FirstSize(count, sizes);
}
bool FAdd::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count == 2 && sizes[1] >= sizes[0];
}
bool FAdd::Evaluate(TParticleView&, TParticleEvalContext& c) {
    return particle_kernels::Add(c);
}

uint8_t FSub::GetResultSize(uint8_t count, const uint8_t* sizes) {
    return FirstSize(count, sizes);
}
bool FSub::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count == 2 && sizes[1] >= sizes[0];
}
bool FSub::Evaluate(TParticleView&, TParticleEvalContext& c) {
    return Componentwise(c, [](float a, float b) { return a - b; });
}

uint8_t FMul::GetResultSize(uint8_t count, const uint8_t* sizes) {
    return FirstSize(count, sizes);
}
// The scalar has to be the second argument; a scalar times a vector is refused, since the two are
// not swapped here.
bool FMul::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count == 2 && sizes[1] == 1;
}
bool FMul::Evaluate(TParticleView&, TParticleEvalContext& c) {
    return ByScalar(c, [](float a, float s) { return a * s; });
}

uint8_t FDiv::GetResultSize(uint8_t count, const uint8_t* sizes) {
    return FirstSize(count, sizes);
}
bool FDiv::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count == 2 && sizes[1] == 1;
}
// A zero divisor is not refused: the quotient is then an infinity or NaN and goes onto the stack
// like any other value.
bool FDiv::Evaluate(TParticleView&, TParticleEvalContext& c) {
    return ByScalar(c, [](float a, float s) { return a / s; });
}

uint8_t FUnm::GetResultSize(uint8_t count, const uint8_t* sizes) {
    return FirstSize(count, sizes);
}
bool FUnm::Accepts(uint8_t count, const uint8_t*) const {
    return count == 1;
}
bool FUnm::Evaluate(TParticleView&, TParticleEvalContext& c) {
    if (c.argumentCount != 1) {
        return false;
    }
    float out[TParticleStack::kMaxComponents];
    for (int j = 0; j < c.Size(0); ++j) {
        out[j] = -c.Arg(0)[j];
    }
    return c.Push(out, c.Size(0));
}

uint8_t FLt::GetResultSize(uint8_t, const uint8_t*) {
    return 1;
}
bool FLt::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count == 2 && AllScalars(count, sizes);
}
bool FLt::Evaluate(TParticleView&, TParticleEvalContext& c) {
    return Compare(c, [](float a, float b) { return a < b; });
}

uint8_t FLe::GetResultSize(uint8_t, const uint8_t*) {
    return 1;
}
bool FLe::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count == 2 && AllScalars(count, sizes);
}
bool FLe::Evaluate(TParticleView&, TParticleEvalContext& c) {
    return Compare(c, [](float a, float b) { return a <= b; });
}

// --- indexing ---

uint8_t FIndex::GetResultSize(uint8_t, const uint8_t*) {
    return 1;
}
bool FIndex::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count == 2 && AllScalars(count, sizes);
}
// Arguments are a member reference and an index counted from 1. The reference uses the same
// encoding as FGetParticleParam's index_: with reference 4 and index 3 the float read is 4 + 2 =
// 6, while reference -1 means member function 0.
bool FIndex::Evaluate(TParticleView& view, TParticleEvalContext& c) {
    int base = 0;
    int k = 0;
    if (c.argumentCount != 2 || c.Size(0) != 1 || c.Size(1) != 1 ||
        !ParticleIndex(c.Arg(0)[0], &base) || !ParticleIndex(c.Arg(1)[0], &k)) {
        return false;
    }
    const int i = k - 1;
    if (base >= 0) {
        const int p = (base & 0xFF) + i;
        // The limit is the particle's whole float block, since the reference does not tell how
        // many floats the member has.
        if (p < 0 || p >= view.GetTotal()) {
            Report(Format("Out of range parameter index [%d]", k));
            return false;
        }
        return c.Push(view.values + p, 1);
    }
    TParticleFunction* function = c.system ? c.system->GetMemberFunction(-base - 1) : nullptr;
    if (function == nullptr) {
        return false;
    }
    // Tested against the promised size before the function runs, so a bad index costs no
    // evaluation and is reported with the function's name.
    if (i < 0 || i >= function->GetResultSize(0, nullptr)) {
        Report(
            Format("Out of range parameter index [%d] when indexing %s", k, function->GetName()));
        return false;
    }
    // Both arguments are already in base and k, so their entries are given up and the function's
    // result may overwrite them. If it pushes (5, 6, 7) at this entry and k is 2, value becomes 6.
    const uint8_t at = c.current;
    c.top = at;
    float value = 0.0f;
    // A function that fails, pushes nothing or pushes fewer floats than promised leaves value at
    // 0, and the program goes on with that.
    if (function->Evaluate(view, c) && c.current == at + 1 && i < c.stack->counts[at]) {
        value = c.stack->values[c.stack->offsets[at] + i];
    }
    // Going back to the saved entry makes the single float replace the function's full result;
    // otherwise the push would land one entry higher.
    c.current = at;
    c.top = at;
    return c.Push(&value, 1);
}

uint8_t FVIndex::GetResultSize(uint8_t, const uint8_t*) {
    return 1;
}
bool FVIndex::Accepts(uint8_t count, const uint8_t*) const {
    return count == 2;
}
// Indexes a value on the stack instead of a member, so the limit is that value's own size: for (7,
// 8, 9), index 1 gives 7, index 3 gives 9, and 0 or 4 fails.
bool FVIndex::Evaluate(TParticleView&, TParticleEvalContext& c) {
    int k = 0;
    if (c.argumentCount != 2 || !ParticleIndex(c.Arg(1)[0], &k) || k < 1 || k > c.Size(0)) {
        return false;
    }
    return PushScalar(c, c.Arg(0)[k - 1]);
}

uint8_t FNewIndex::GetResultSize(uint8_t, const uint8_t*) {
    return 1;
}
bool FNewIndex::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count == 3 && AllScalars(count, sizes);
}
bool FNewIndex::Evaluate(TParticleView& view, TParticleEvalContext& c) {
    int base = 0;
    int k = 0;
    // The count is tested first, so that AllScalars looks only at sizes belonging to this node's
    // arguments. A negative reference is refused because a member function has no floats in the
    // particle to write to.
    if (c.argumentCount != 3 || !AllScalars(3, c.stack->counts + c.current) ||
        !ParticleIndex(c.Arg(0)[0], &base) || !ParticleIndex(c.Arg(1)[0], &k) || base < 0) {
        return false;
    }
    const int p = (base & 0xFF) + k - 1;
    if (p < 0 || p >= view.GetTotal()) {
        return false;
    }
    const float value = c.Arg(2)[0];
    view.values[p] = value;
    // The written value is pushed as well, so unlike FAssign this node leaves a result on the
    // stack.
    return PushScalar(c, value);
}

// --- time ---

uint8_t FTimeScale::GetResultSize(uint8_t count, const uint8_t* sizes) {
    return FirstSize(count, sizes);
}
bool FTimeScale::Accepts(uint8_t count, const uint8_t*) const {
    return count == 1;
}
// A rate of 50 per second over a 20 millisecond step gives 50 * 20 / 1000 = 1. While particles are
// created the step is 0, and so is the result for a finite rate.
bool FTimeScale::Evaluate(TParticleView& view, TParticleEvalContext& c) {
    return particle_kernels::TimeScale(view, c);
}

uint8_t FAge::GetResultSize(uint8_t, const uint8_t*) {
    return 1;
}
bool FAge::Accepts(uint8_t count, const uint8_t*) const {
    return count == 0;
}
// Gives the length of the current step, not a running total; a program that needs the time lived
// has to add it up in a member.
bool FAge::Evaluate(TParticleView& view, TParticleEvalContext& c) {
    return particle_kernels::Age(view, c);
}

uint8_t FExpire::GetResultSize(uint8_t, const uint8_t*) {
    return 1;
}
bool FExpire::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count == 1 && sizes[0] == 1;
}
bool FExpire::Evaluate(TParticleView& view, TParticleEvalContext& c) {
    if (c.argumentCount != 1 || c.Size(0) != 1) {
        return false;
    }
    const bool expire = !(c.Arg(0)[0] == 0.0f);  // NaN expires
    // The flag is only ever cleared here, so a later FExpire with 0 does not revive the particle.
    // The node still succeeds, and the rest of the program runs for the dying particle.
    if (expire) {
        view.alive = false;
    }
    return PushScalar(c, expire ? 1.0f : 0.0f);
}

// --- vectors and colours ---

uint8_t FVec::GetResultSize(uint8_t count, const uint8_t*) {
    return count;
}
bool FVec::Accepts(uint8_t count, const uint8_t*) const {
    return count >= 1 && count <= 4;
}
bool FVec::Evaluate(TParticleView&, TParticleEvalContext& c) {
    // The arguments lie back to back and each holds at least one float, so the first
    // `count` floats are all arguments' own.
    if (c.argumentCount < 1 || c.argumentCount > 4) {
        return false;
    }
    float out[TParticleStack::kMaxComponents];
    // The result has as many floats as there are arguments, whatever their sizes: (7, 8) and 9 are
    // two arguments and give (7, 8).
    std::memcpy(out, c.Arg(0), sizeof(float) * c.argumentCount);
    return c.Push(out, c.argumentCount);
}

uint8_t FHSL::GetResultSize(uint8_t count, const uint8_t* sizes) {
    return FirstSize(count, sizes);
}
bool FHSL::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count == 1 && sizes[0] == 4;
}
// Both failures are reported at the node's script position, then stop this particle's program. The
// converted colour goes through a local array because the argument's own floats are about to be
// overwritten.
bool FHSL::Evaluate(TParticleView&, TParticleEvalContext& c) {
    if (c.argumentCount != 1) {
        Report(Format("fHsl: Wrong number of parameters. Expecting 1, found %d",
                      int(c.argumentCount)));
        return false;
    }
    if (c.Size(0) != 4) {
        Report("fHsl: Parameter not a Color() value");
        return false;
    }
    const float* a = c.Arg(0);
    TColor colour;
    colour.FromHSL(a[0], a[1], a[2], a[3]);
    const float out[4] = {colour.r, colour.g, colour.b, colour.a};
    return c.Push(out, 4);
}

uint8_t FDistance::GetResultSize(uint8_t, const uint8_t*) {
    return 1;
}
bool FDistance::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count == 2 && sizes[1] >= sizes[0];
}
// Measures over the first argument's components and ignores extra ones in the second: (0, 0) and
// (3, 4) give the root of 9 + 16, which is 5.
bool FDistance::Evaluate(TParticleView&, TParticleEvalContext& c) {
    if (c.argumentCount != 2 || c.Size(1) < c.Size(0)) {
        return false;
    }
    float sum = 0.0f;
    for (int j = 0; j < c.Size(0); ++j) {
        const float d = c.Arg(0)[j] - c.Arg(1)[j];
        sum += d * d;
    }
    return PushScalar(c, std::sqrt(sum));
}

bool AcceptsCycle(uint8_t count, const uint8_t* sizes) {
    return count == 3 && sizes[0] == sizes[1];
}
// The counter outlives the call, so successive calls walk from a toward b and start over. From 0
// to 12 in 4 steps, the open form gives 0, 3, 6, 9 and the closed form 0, 4, 8, 12, reaching b
// because it divides by steps - 1. Only first components are used, and the result is one float.
bool StepCycle(TParticleEvalContext& c, bool closed, uint32_t& counter) {
    if (c.argumentCount != 3 || c.Size(0) != c.Size(1)) {
        return false;
    }
    const float a = c.Arg(0)[0];
    const float b = c.Arg(1)[0];
    const float steps = c.Arg(2)[0];
    // Fewer steps than the cycle needs (or NaN) would divide by zero: the start value.
    if (!(steps >= (closed ? 2.0f : 1.0f))) {
        return PushScalar(c, a);
    }
    const float f = static_cast<float>(counter) / (closed ? steps - 1.0f : steps);
    // Compared as floats because steps is one and may have a fraction. With 4 steps the counter
    // runs 0, 1, 2, 3 and back to 0; it also returns to 0 when a later call passes fewer steps.
    counter = static_cast<float>(counter) + 1.0f < steps ? counter + 1 : 0;
    return PushScalar(c, a + f * (b - a));
}

// --- random ---

uint8_t FRange::GetResultSize(uint8_t count, const uint8_t* sizes) {
    return FirstSize(count, sizes);
}
bool FRange::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count == 2 && sizes[0] == sizes[1];
}
bool FRange::Evaluate(TParticleView&, TParticleEvalContext& c) {
    if (c.argumentCount != 2 || c.Size(0) != c.Size(1)) {
        return false;
    }
    float out[TParticleStack::kMaxComponents];
    const float* a = c.Arg(0);
    const float* b = c.Arg(1);
    for (int j = 0; j < c.Size(0); ++j) {
        // Drawn anew for each component, so a vector's components vary independently; with r =
        // 0.25, the range 10 to 20 gives 12.5. Changing the number of draws shifts the sequence
        // for the random nodes that follow.
        const float r = ParticleGenerator().RandomFloat();
        out[j] = a[j] + r * (b[j] - a[j]);
    }
    return c.Push(out, c.Size(0));
}

// The choice is not known before the run, so the first argument's size stands for all of them. It
// matches what Evaluate pushes only if the candidates have equal sizes.
uint8_t FPick::GetResultSize(uint8_t count, const uint8_t* sizes) {
    return FirstSize(count, sizes);
}
bool FPick::Accepts(uint8_t count, const uint8_t*) const {
    return count >= 1;
}
bool FPick::Evaluate(TParticleView&, TParticleEvalContext& c) {
    if (c.argumentCount < 1) {
        return false;
    }
    const double u = ParticleGenerator().RandomDouble();
    // Relies on u being at least 0 and below 1; a u of 1 would name an entry past the last
    // argument. With 3 arguments, u = 0.5 gives 1.5 and picks argument 1.
    return PushArgument(c, static_cast<int>(u * c.argumentCount));
}

uint8_t FSelect::GetResultSize(uint8_t count, const uint8_t* sizes) {
    return count >= 2 ? sizes[1] : 0;
}
bool FSelect::Accepts(uint8_t count, const uint8_t*) const {
    return count >= 2;
}
bool FSelect::Evaluate(TParticleView&, TParticleEvalContext& c) {
    int k = 0;
    // The selector counts from 0 and takes one argument itself, so with 4 arguments it may be 0 to
    // 2, and 2 pushes argument 3. A selector outside that range fails instead of being clamped.
    if (c.argumentCount < 2 || !ParticleIndex(c.Arg(0)[0], &k) || k < 0 ||
        k > c.argumentCount - 2) {
        return false;
    }
    return PushArgument(c, k + 1);
}

// fFade(t, x0, d0, x1, d1, ..., xm): walks the durations that t has passed, then blends the
// value it stopped at toward the next one.
uint8_t FFade::GetResultSize(uint8_t count, const uint8_t* sizes) {
    return count >= 2 ? sizes[1] : 0;
}
bool FFade::Accepts(uint8_t count, const uint8_t* sizes) const {
    if (count < 2 || count % 2 != 0) {
        return false;  // no value, or a duration with no value to close it
    }
    // Values sit at the odd positions. Each must be at least as long as the first, whose size is
    // the announced result size.
    for (int i = 3; i < count; i += 2) {
        if (sizes[i] < sizes[1]) {
            return false;
        }
    }
    return true;
}
// For fFade(5, 0, 2, 10, 6, 40) the first duration, 2, is passed, leaving t = 3 at value 10. The
// next, 6, is not, so the blend is 3 / 6 of the way from 10 to 40, which is 25. At t = 9 both
// durations are passed and 40 is held.
bool FFade::Evaluate(TParticleView&, TParticleEvalContext& c) {
    const int count = c.argumentCount;
    if (count < 2) {
        return false;
    }
    float t = c.Arg(0)[0];
    // A negative or NaN time counts as the start of the fade.
    if (!(t >= 0.0f)) {
        t = 0.0f;
    }
    int at = 1;
    while (at + 1 < count && c.Arg(at + 1)[0] <= t) {
        t -= c.Arg(at + 1)[0];
        at += 2;
    }
    if (at >= count) {
        return false;  // t passed a trailing duration that no value closes
    }
    // No value follows this one to blend toward: it is either the last argument or is followed
    // only by a trailing duration still running.
    if (at >= count - 2) {
        return PushArgument(c, at);
    }
    const int n = c.Size(at);
    if (c.Size(at + 2) < n) {
        return false;
    }
    const float* x = c.Arg(at);
    const float* y = c.Arg(at + 2);
    // The loop stopped here because this duration is not <= t, and t starts at 0 or more, so a
    // duration of 0 has been stepped over and never becomes the divisor.
    const float f = t / c.Arg(at + 1)[0];
    float out[TParticleStack::kMaxComponents];
    for (int j = 0; j < n; ++j) {
        out[j] = x[j] + f * (y[j] - x[j]);
    }
    return c.Push(out, n);
}

uint8_t FAlpha::GetResultSize(uint8_t, const uint8_t*) {
    return 4;
}
bool FAlpha::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count >= 2 && sizes[0] >= 3;
}
// Takes the first three floats of the colour and the second argument's first float as alpha, so a
// colour of 3 floats gains an alpha and one of 4 has its own replaced.
bool FAlpha::Evaluate(TParticleView&, TParticleEvalContext& c) {
    if (c.argumentCount < 2 || c.Size(0) < 3) {
        return false;
    }
    const float* a = c.Arg(0);
    const float out[4] = {a[0], a[1], a[2], c.Arg(1)[0]};
    return c.Push(out, 4);
}

uint8_t F2dRadius::GetResultSize(uint8_t, const uint8_t*) {
    return 2;
}
bool F2dRadius::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count >= 1 && sizes[0] == 1 && (count < 2 || sizes[1] == 2);
}
// Gives a point on the circle itself, not inside it: the angle is random, the distance always r.
// With r = 2, centre (5, 5) and a draw of 0.25, theta is a quarter turn and the point is about (5,
// 7). Without a second argument the centre is the origin.
bool F2dRadius::Evaluate(TParticleView&, TParticleEvalContext& c) {
    const int count = c.argumentCount;
    if (count < 1 || c.Size(0) != 1 || (count >= 2 && c.Size(1) != 2)) {
        return false;
    }
    const float r = c.Arg(0)[0];
    const float theta = 2.0f * kPi * ParticleGenerator().RandomFloat();
    float out[2] = {std::cos(theta) * r, std::sin(theta) * r};
    if (count >= 2) {
        out[0] += c.Arg(1)[0];
        out[1] += c.Arg(1)[1];
    }
    return c.Push(out, 2);
}

uint8_t F2dRotation::GetResultSize(uint8_t, const uint8_t*) {
    return 2;
}
bool F2dRotation::Accepts(uint8_t count, const uint8_t* sizes) const {
    return count >= 1 && sizes[0] == 1;
}
// Turns an angle in radians into a unit direction: 0 gives (1, 0), and half of kPi gives about (0,
// 1).
bool F2dRotation::Evaluate(TParticleView&, TParticleEvalContext& c) {
    if (c.argumentCount < 1 || c.Size(0) != 1) {
        return false;
    }
    const float a = c.Arg(0)[0];
    const float out[2] = {std::cos(a), std::sin(a)};
    return c.Push(out, 2);
}

uint8_t FDebug::GetResultSize(uint8_t, const uint8_t*) {
    return 0;
}
bool FDebug::Accepts(uint8_t, const uint8_t*) const {
    return true;
}
// Writes one bracketed group per argument, with commas between components. Unlike Report this is
// not limited to once, so it logs on every evaluation, and the message carries no script position.
bool FDebug::Evaluate(TParticleView&, TParticleEvalContext& c) {
    TString text;
    for (int k = 0; k < c.argumentCount; ++k) {
        text += "(";
        for (int j = 0; j < c.Size(k); ++j) {
            if (j > 0) {
                text += ",";
            }
            text += Format("%f", c.Arg(k)[j]);
        }
        text += ") ";
    }
    TFailure::Get()->Message(Format("Particle Values: %s", text));
    return true;
}

}  // namespace KS50
