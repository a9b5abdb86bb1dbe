// The Lua-scripted particle system and its library: spawning credit, reuse, programs over
// updates, member functions, the shared script and hostile effects.
#include <cmath>

#include "core/particles/particle_function.h"
#include "core/script/script.h"
#include "tests/core/particles/particle_run.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/script/foreign_userdata.h"

namespace KS50::test {
namespace {

// Runs small Lua effects through the particle system and checks what they leave behind: live
// particles, their raw floats, script globals and the captured log. An effect first sizes the pool
// and allocates members, then adds creation and animation steps through Init and Anim; spawning
// runs the first and Update the second. Tests therefore set everything up before CreateParticles
// and read blocks only after the updates they count. Values computed inside Lua come back as
// globals through the helper below. The last tests put two systems on one script, where the
// natives must act on whichever system is running.
double Global(TParticleRun& run, const char* name) {
    return run.System().GetScript()->GetGlobalNumber(name);
}

// The first 0.25 already makes a whole particle and leaves the credit at -0.75. The next three
// calls pay that back (-0.5, -0.25, 0) without making another, so the count stays 1 and the credit
// ends at zero.
TEST(ParticleSystem, CreditSpawnsWholeParticlesRoundedUp) {
    TParticleRun run(
        "SetNumParticles(10)\n"
        "for i = 1, 4 do CreateParticles(0.25); _G['c' .. i] = GetParticleCount() end\n");
    EXPECT_EQ(Global(run, "c1"), 1);
    EXPECT_EQ(Global(run, "c4"), 1);
    EXPECT_FLOAT_EQ(run.System().GetCreationCredit(), 0.0f);
}

// Of 250 requested, 100 fit; the zero credit shows that the other 150 are not owed to later calls.
// The second script passes infinity and NaN as counts, then a pool size of 1e12, which is held to
// kMaxParticles.
TEST(ParticleSystem, RequestBeyondCapacityIsDropped) {
    TParticleRun run("SetNumParticles(100)\nCreateParticles(250)\n");
    EXPECT_EQ(run.Count(), 100);
    EXPECT_FLOAT_EQ(run.System().GetCreationCredit(), 0.0f);
    run.Run("CreateParticles(1/0)\nCreateParticles(0/0)\nSetNumParticles(1e12)\n");
    EXPECT_EQ(run.System().GetCollection()->GetCapacity(), TLuaParticleSystem::kMaxParticles);
}

TEST(ParticleSystem, NoParticlesWithoutAPool) {
    TParticleRun run("CreateParticles(5)\n");
    EXPECT_EQ(run.Count(), 0);
}

// fClosedCycle hands 0, 1 and 2 to the three particles in turn, so one of them expires at the
// first update. Its address is kept only to be compared: the next particle made must get that same
// block and stand at the front of the list.
TEST(ParticleSystem, ExpiredParticleLeavesAndItsBlockIsReusedFirst) {
    TParticleRun run(
        "pKill = Allocate(1)\nSetNumParticles(3)\npKill:Init(fClosedCycle(0, 1, 2))\n"
        "Anim(fExpire(pKill))\nCreateParticles(3)\n");
    ASSERT_EQ(run.Count(), 3);
    float* dying = run.Blocks()[1];  // the second made, pKill 1
    run.System().Update(16);
    EXPECT_EQ(run.Count(), 2);
    run.Run("CreateParticles(1)");
    EXPECT_EQ(run.Blocks()[0], dying);
}

TEST(ParticleSystem, GravityAcceleratesOverUpdates) {
    TParticleRun run(
        "SetNumParticles(1)\nSetUpGravity(100)\n"
        "pPosition:Anim(pPosition + fTimeScale(pVelocity))\nCreateParticles(1)\n");
    for (int i = 0; i < 10; ++i) {
        run.System().Update(100);
    }
    // SetUpGravity's velocity takes the first two free floats, 10 and 11. Its step was added
    // before the position step, so each update moves the particle by the velocity just raised: 1 +
    // 2 + ... + 10 = 55. The other order would give 45.
    const std::vector<float> velocity = run.Floats(0, TParticleRun::kFirstFree, 2);
    EXPECT_NEAR(velocity[1], 100.0f, 1e-3f);
    EXPECT_EQ(velocity[0], 0.0f);
    // 0.1 s steps at 10, 20, ... 100 per second.
    EXPECT_NEAR(run.Floats(0, 0, 2)[1], 55.0f, 1e-3f);
}

TEST(ParticleSystem, UpdateRunsTheScriptsSpawnerFirst) {
    TParticleRun run(
        "SetNumParticles(5)\npKill = Allocate(1)\npKill:Init(1)\nAnim(fExpire(pKill))\n"
        "function Update(s) seconds = s; CreateParticles(1) end\n");
    run.System().Update(250);
    EXPECT_DOUBLE_EQ(Global(run, "seconds"), 0.25);
    EXPECT_EQ(run.Count(), 0);  // made and animated in the same update
}

TEST(ParticleSystem, NegatedMemberAndScalarOnTheLeft) {
    TParticleRun run(
        "pVelocity = Allocate(2)\npOut = Allocate(2)\nSetNumParticles(1)\n"
        "pVelocity:Init(Vec2(1, -2))\npOut:Init(Vec2(9, 9))\npOut:Init(-pVelocity)\n"
        "\npOut:Anim(0.5 * pVelocity)\nCreateParticles(1)\n");
    EXPECT_EQ(run.Floats(0, 12, 2), (std::vector<float>{-1, 2}));
    run.System().Update(16);
    run.System().Update(16);
    EXPECT_EQ(run.Floats(0, 12, 2), (std::vector<float>{-1, 2}));  // the step failed
    const std::string log = run.Log();
    const std::string message = "(8): mul does not accept these arguments";
    ASSERT_NE(log.find(message), std::string::npos) << log;
    // Two updates ran, yet the message may appear only once: a failing step must not fill the log
    // on every frame.
    EXPECT_EQ(log.find(message, log.find(message) + 1), std::string::npos);
}

// The uneven steps add up to 1000 ms, which at 10 per second is exactly 10 particles; rounding
// each step by itself would miss that. Then 50 ms leaves half a particle pending, and the call at
// rate zero discards it. Had it been kept, the last 50 ms would complete it and return 1.
TEST(ParticleSystem, GeneratorCarriesRemaindersAndRestartsAtRateZero) {
    TParticleRun run(
        "local g = NewParticleGenerator()\nlocal total = 0\n"
        "for _, ms in ipairs({16, 33, 7, 100, 844}) do total = total + g(10, ms) end\n"
        "uneven = total\n"
        "g(10, 50)\nzero = g(0, 1000)\nafter = g(10, 50)\n");
    EXPECT_EQ(Global(run, "uneven"), 10);
    EXPECT_EQ(Global(run, "zero"), 0);
    EXPECT_EQ(Global(run, "after"), 0);
}

// A member function of the game's: a fixed point.
class TPointNode final : public TParticleFunction {
public:
    // Must agree with the number of floats Evaluate pushes.
    uint8_t GetResultSize(uint8_t, const uint8_t*) override { return 2; }
    bool Evaluate(TParticleView&, TParticleEvalContext& context) override {
        const float point[2] = {320, 240};
        return context.Push(point, 2);
    }
};

TEST(ParticleSystem, MemberFunctionsEvaluateAndIndex) {
    // Declared before the run so that it outlives the system, which is given its address.
    TPointNode locus;
    TParticleRun run;
    EXPECT_EQ(run.System().AddMember("dLocus", &locus), -1);
    run.Run(
        "pOut = Allocate(2)\npOne = Allocate(1)\npBad = Allocate(1)\nSetNumParticles(1)\n"
        "pOut:Init(dLocus)\npOne:Init(dLocus[2])\npBad:Init(5)\npBad:Init(dLocus[3])\n"
        "CreateParticles(1)\n");
    // The function member takes none of the particle's floats, so pOut still starts at 10,
    // followed by pOne at 12 and pBad at 13. Indices count from 1, making dLocus[2] the 240. The
    // refused dLocus[3] leaves pBad with its earlier 5.
    EXPECT_EQ(run.Floats(0, 10, 4), (std::vector<float>{320, 240, 240, 5}));
    EXPECT_NE(run.Log().find("Out of range parameter index [3] when indexing dLocus"),
              std::string::npos);
}

// The error comes after the two particles are made, and they stay.
TEST(ParticleSystem, SpawnWithoutCreateRaisesAfterCreating) {
    TParticleRun run("SetNumParticles(4)\nSpawn(2)\n");
    EXPECT_EQ(run.Count(), 2);
    EXPECT_NE(run.Log().find("Lua error"), std::string::npos);
}

TEST(ParticleSystem, EffectFileLoadsBesideItsModulesAndReportsWithFileAndLine) {
    TScratchAssets assets;
    assets.Write("fx/helper", "helperRan = 1\n");
    assets.Write("fx/smoke.lua",
                 "require 'helper'\nSetNumParticles(2)\n\n"
                 "Init(CreateValue('fNoSuch', {1}))\nCreateParticles(1)\n");
    TParticleRun run;
    EXPECT_FALSE(run.System().LoadScript("fx/missing.lua"));
    EXPECT_TRUE(run.System().LoadScript("fx/smoke.lua"));
    EXPECT_EQ(Global(run, "helperRan"), 1);
    EXPECT_EQ(run.Count(), 1);
    EXPECT_EQ(run.System().GetCreationProgramSize(), 0u);
    EXPECT_NE(run.Log().find("fx/smoke.lua(4): Type not found: fNoSuch"), std::string::npos)
        << run.Log();
}

// Neither field may be null; the loop below reads the first character of the fragment.
struct THostileCase {
    const char* script;
    const char* logged;  // a fragment the log must hold ("" for none)
};

// Each runs after a one-particle pool is set up; afterwards the system must still spawn.
const THostileCase kHostile[] = {
    {"Init(CreateValue('fNoSuch', {1}))", "Type not found: fNoSuch"},
    {"Init(CreateValue('fNo\\');os.exit(1)--', {1}))", "Type not found: fNo');os.exit(1)--"},
    {"Init(CreateValue('add', {foreign, 1}))", "Userdata is not a particle member"},
    {"local t = {} for i = 1, 300 do t[i] = 1 end Init(CreateValue('fVec', t))",
     "more than 255 arguments"},
    {"local t = {} for i = 1, 200 do t[i] = 1 end\n"
     "local u = {} for i = 1, 100 do u[i] = 1 end\n"
     "t[201] = CreateValue('fPick', u) Init(CreateValue('fPick', t))",
     "too deep"},
    {"Allocate(5)", "Allocate: a member holds 1 to 4 floats"},
    {"Allocate(0/0)", "Allocate: a member holds 1 to 4 floats"},
    {"for i = 1, 70 do Allocate(4) end", "at most 255 floats"},
    {"local t = {} t[1] = t Init(t)", "Lua error"},
    {"GetParticleMemberParts({})", "particle member expected"},
    {"Init(CreateValue('assign', {Color(1, 1, 1, 1), 250, 4}))", ""},
    {"Init(CreateValue('assign', {1, -1, 1}))", ""},
    {"Init(CreateValue('newindex', {250, 10, 1}))", ""},
    {"Init(CreateValue('index', {-5, 1}))", ""},
    {"Init(CreateValue('index', {1e30, 1}))", ""},
    {"Init(CreateValue(print, {1}))", ""},
    {"Init(CreateValue('fFade', {100, 1, 2}))", "fFade does not accept"},
    {"Init(CreateValue('fVec', {fDebug(1)}))", ""},
    {"Init(CreateValue('fAlpha', {Color(1, 1, 1, 1)}))", "fAlpha does not accept"},
    {"setmetatable(_G, {__index = function() error('no') end}) Init(fAge())", ""},
};

// Each case gets a fresh system, so no damage carries over. In the "too deep" case both argument
// lists, 201 and 100 long, stay under the 255 limit, and only their nesting goes past what is
// allowed.
TEST(ParticleSystem, HostileEffectsAreLoggedOrFailCleanly) {
    for (const THostileCase& c : kHostile) {
        TParticleRun run("pOut = Allocate(4)\nSetNumParticles(2)\n");
        test::SetForeignUserdata(run.System().GetScript()->GetMainState(), "foreign");
        run.Run(c.script);
        // A separate run, because an error in the case's script would stop anything appended to
        // it. The update then evaluates whatever steps the case managed to add.
        run.Run("CreateParticles(1)");
        run.System().Update(16);
        EXPECT_EQ(run.Count(), 1) << c.script;
        if (*c.logged != 0) {
            EXPECT_NE(run.Log().find(c.logged), std::string::npos) << c.script << "\n" << run.Log();
        }
    }
}

// The metatables of an effect's values are the framework's: no global names them and getmetatable
// answers false, so no effect code becomes a member's finalizer (Lua runs finalizers with the
// hooks off, where nothing stops a loop), and members still compile through them.
TEST(ParticleSystem, AnEffectCannotReachTheMetatablesOfItsValues) {
    // Every attempt sits in its own pcall, since one raised error would end the script before the
    // later ones. Dropping a member and forcing a collection would run a finalizer that had got
    // into a shared metatable, and set the global checked below.
    TParticleRun run("pOut = Allocate(4)\nSetNumParticles(2)\n");
    run.Run(
        "reached = tostring(ParticleMemberMT) .. tostring(ValueMT) .. tostring(getmetatable(pOut))"
        " .. tostring(getmetatable(Value(1))) .. tostring(getmetatable(''))\n"
        "local function finalizer() finalized = true end\n"
        "pcall(function() ParticleMemberMT.__gc = finalizer end)\n"
        "pcall(function() getmetatable(pOut).__gc = finalizer end)\n"
        "pcall(setmetatable, pOut, { __gc = finalizer })\n"
        "local tmp = Allocate(1) tmp = nil collectgarbage()\n"
        "pOut:Init(Color(1, 0.5, 0.25, 1))");
    TScript& script = *run.System().GetScript();
    EXPECT_EQ(script.GetGlobalString("reached"), "nilnilfalsefalsefalse");
    EXPECT_EQ(script.GetGlobalString("finalized"), "");
    run.Run("CreateParticles(1)");
    run.System().Update(16);
    ASSERT_EQ(run.Count(), 1);
    EXPECT_EQ(run.Floats(0, TParticleRun::kFirstFree, 4), (std::vector<float>{1, 0.5f, 0.25f, 1}));
}

// The setting is process-wide and must be in place before the systems are constructed; TearDown
// keeps it from reaching other tests.
class SharedScript : public ::testing::Test {
protected:
    void SetUp() override { TSettings::Set("lpsonescript", "1"); }
    void TearDown() override { TSettings::Set("lpsonescript", ""); }
};

// b loads last and both define the same global Update, so counts of 1 and 2 show that each spawn
// went to the system being updated, not to the last one loaded.
TEST_F(SharedScript, NativesActOnTheSystemRunningNow) {
    const char* script = "SetNumParticles(5)\nfunction Update(s) CreateParticles(1) end\n";
    auto a = std::make_unique<TLuaParticleSystem>();
    auto b = std::make_unique<TLuaParticleSystem>();
    EXPECT_EQ(a->GetScript(), b->GetScript());
    a->LoadScript(script);
    b->LoadScript(script);
    b->Update(16);
    b->Update(16);
    a->Update(16);
    EXPECT_EQ(a->GetParticleCount(), 1);
    EXPECT_EQ(b->GetParticleCount(), 2);
    b.reset();
    a->Update(16);  // the natives must not reach the system that died
    EXPECT_EQ(a->GetParticleCount(), 2);
}

TEST_F(SharedScript, NoRunningSystemIsALuaError) {
    TLogCapture log;
    auto a = std::make_unique<TLuaParticleSystem>();
    auto b = std::make_unique<TLuaParticleSystem>();
    TScript* shared = a->GetScript();
    b.reset();  // b ran last (its Init)
    // Run directly on the script, not through a system, so nothing makes a the running one. The
    // pointer is still good because a is alive; loading through a below makes it current again.
    shared->DoLuaString("SetNumParticles(3)");
    EXPECT_NE(log.Text().find("no particle system is running"), std::string::npos);
    a->LoadScript("SetNumParticles(3)\nCreateParticles(1)");
    EXPECT_EQ(a->GetParticleCount(), 1);
}

}  // namespace
}  // namespace KS50::test
