// The expression nodes, through real Lua: each case compiles one expression into the creation
// program and reads what it assigned; a failing node leaves the sentinel in place.
#include <cmath>
#include <limits>

#include "core/particles/particle_nodes.h"
#include "tests/core/particles/particle_run.h"

namespace KS50::test {
namespace {

// No expected value in the table below is -7, so an untouched component cannot pass for a result.
constexpr float kSentinel = -7.0f;
// Must stay above the table, which copies it: objects at namespace scope in one file are
// initialised in order.
const std::vector<float> kFails;

// One particle whose member pOut (4 floats) gets the sentinel, then the expression.
std::vector<float> Evaluate(const std::string& expression) {
    // The two Init calls run in order on the same particle. The second overwrites only the
    // components its expression yields, so Vec2(1, 2) * 3 leaves 3, 6, -7, -7.
    TParticleRun run(
        "pOut = Allocate(4)\nSetNumParticles(1)\npOut:Init(Color(-7, -7, -7, -7))\n"
        "pOut:Init(" +
        expression + ")\nCreateParticles(1)\n");
    // Without this early return, a script that created no particle would have its floats read
    // anyway. The empty result stops the caller at its size check.
    EXPECT_EQ(run.Count(), 1) << expression;
    if (run.Count() != 1) {
        return {};
    }
    return run.Floats(0, TParticleRun::kFirstFree, 4);
}

struct TNodeCase {
    const char* expression;
    std::vector<float> expected;  // empty: the node fails
};

// Indices in brackets count from 1 and may run past a member, but not past the particle's block.
// pColor starts at float 5, so pColor[5] reads float 9, which is 0. pOut fills floats 10 to 13,
// the last ones, so pOut[5] fails. fSelect counts from 0 instead: index 1 picks 20. fFade takes a
// time, then values with durations between them: at time 5, going from 0 to 1 over 10, it gives
// 0.5, and it holds the end values outside that span.
const TNodeCase kNodeCases[] = {
    {"Vec2(1, 2) + Vec2(3, 4)", {4, 6}},
    {"Vec2(1, 2) - Vec2(3, 5)", {-2, -3}},
    {"Vec2(1, 2) * 3", {3, 6}},
    {"Vec2(3, 6) / 3", {1, 2}},
    {"-Vec3(1, -2, 3)", {-1, 2, -3}},
    {"fLess(1, 2)", {1}},
    {"fLess(2, 1)", {0}},
    {"fLessEqual(2, 2)", {1}},
    {"fGreater(2, 1)", {1}},
    {"fGreaterEqual(1, 2)", {0}},
    {"fLess(Vec2(1, 1), 2)", kFails},
    {"(Vec2(1, 2) + Vec2(0, 0))[2]", {2}},
    {"Vec2(1, 2)[3]", kFails},
    {"fVec(1, 2, 3)", {1, 2, 3}},
    {"fVec()", kFails},
    {"fVec(1, 2, 3, 4, 5)", kFails},
    {"{1, pScale}", {1, 1}},
    {"fFade(-3, 0, 10, 1)", {0}},
    {"fFade(5, 0, 10, 1)", {0.5f}},
    {"fFade(10, 0, 10, 1)", {1}},
    {"fFade(25, 0, 10, 1)", {1}},
    {"fFade(7, Vec2(1, 2))", {1, 2}},
    {"fFade(5, 0, 3)", kFails},
    {"fFade()", kFails},
    {"fDistance(Vec2(0, 0), Vec2(3, 4))", {5}},
    {"fHsl(Color(0, 0, 0.5, 1))", {0.5f, 0.5f, 0.5f, 1}},
    {"fHsl(Vec2(0, 0))", kFails},
    {"fAlpha(Color(1, 0.5, 0.25, 1), 0.5)", {1, 0.5f, 0.25f, 0.5f}},
    {"fAlpha(Color(1, 1, 1, 1))", kFails},
    {"fSelect(1, 10, 20, 30)", {20}},
    {"fSelect(3, 10, 20)", kFails},
    {"fSelect(-1, 10, 20)", kFails},
    {"fSelect(0/0, 10, 20)", kFails},
    {"fPick(Vec2(5, 5))", {5, 5}},
    {"fPick()", kFails},
    {"f2dRotation(0)", {1, 0}},
    {"f2dRadius(0, Vec2(3, 4))", {3, 4}},
    {"fAge()", {0}},
    {"fTimeScale(Vec2(5, 5))", {0, 0}},
    {"fExpire(0)", {0}},
    {"fRange(Vec2(1, 1), Vec2(1, 1))", {1, 1}},
    {"fOpenCycle(3, 9, 0)", {3}},
    {"fClosedCycle(3, 9, 1)", {3}},
    {"pScale + 1", {2}},
    {"pColor[5]", {0}},
    {"pOut[5]", kFails},
    {"pOut[0/0]", kFails},
    {"Vec2(1, 2) + 1", kFails},
    {"0.5 * pPosition", kFails},
    {"fDebug(1)", kFails},
};

TEST(ParticleNodes, EachNodeComputesOrFailsCleanly) {
    for (const TNodeCase& c : kNodeCases) {
        std::vector<float> expected = c.expected;
        // Pads with the sentinel, so a node that writes too many components fails as surely as one
        // that writes wrong ones.
        expected.resize(4, kSentinel);
        const std::vector<float> got = Evaluate(c.expression);
        ASSERT_EQ(got.size(), 4u) << c.expression;
        for (size_t j = 0; j < 4; ++j) {
            EXPECT_NEAR(got[j], expected[j], 1e-6f) << c.expression << " component " << j;
        }
    }
}

// Each particle created evaluates the expression once and moves the cycle on by one step. With 4
// steps the open cycle divides by 4 and wraps before reaching its end value, while the closed
// cycle divides by 3 and reaches 1 on the fourth step.
TEST(ParticleNodes, CyclesStepPerEvaluationAndWrap) {
    TParticleRun run(
        "pA = Allocate(1)\npB = Allocate(1)\nSetNumParticles(8)\n"
        "pA:Init(fOpenCycle(0, 1, 4))\npB:Init(fClosedCycle(0, 1, 4))\nCreateParticles(8)\n");
    ASSERT_EQ(run.Count(), 8);
    const float open[] = {0, 0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f};
    const float closed[] = {0, 1 / 3.0f, 2 / 3.0f, 1, 0, 1 / 3.0f, 2 / 3.0f, 1};
    for (int i = 0; i < 8; ++i) {
        const int particle = 7 - i;  // the newest is first
        EXPECT_NEAR(run.Floats(particle, 10, 1)[0], open[i], 1e-6f) << i;
        EXPECT_NEAR(run.Floats(particle, 11, 1)[0], closed[i], 1e-6f) << i;
    }
}

TEST(ParticleNodes, OutOfRangeIndexIsReportedOnceWithItsLine) {
    TParticleRun run(
        "pOut = Allocate(4)\nSetNumParticles(3)\n\npOut:Init(pOut[9])\nCreateParticles(3)\n");
    EXPECT_EQ(run.Count(), 3);
    const std::string log = run.Log();
    const std::string message = "(4): Out of range parameter index [9]";
    ASSERT_NE(log.find(message), std::string::npos) << log;
    EXPECT_EQ(log.find(message, log.find(message) + 1), std::string::npos) << log;
}

TEST(ParticleNodes, ClassTestAnswersOwnIdAndBase) {
    std::unique_ptr<TParticleFunction> add(FAdd::Create());
    EXPECT_STREQ(add->GetClassName(), "FAdd");
    EXPECT_TRUE(add->IsKindOf(FAdd::ClassId()));
    EXPECT_TRUE(add->IsA(TParticleFunction::ClassId()));
    EXPECT_FALSE(add->IsKindOf(FSub::ClassId()));
    // A class id can be called, and for the base class the call gives null.
    EXPECT_EQ(TParticleFunction::ClassId()(), nullptr);
    // FPush has no class name of its own here and answers with the base's.
    const float one = 1;
    FPush<1> push(&one);
    EXPECT_STREQ(push.GetClassName(), "TParticleFunction");
}

}  // namespace
}  // namespace KS50::test
