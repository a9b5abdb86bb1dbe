// The particle entity: the values it lends its effect ("dLocus", "dUp") as the effect's
// programs read them, and how long it keeps updating once told to stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/particles/particle_collection.h"
#include "core/script/script.h"
#include "game/model/ent_part.h"
#include "game/model/frame_time.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/game/support/captured_log.h"

namespace {

constexpr int kFirstFree = 10;  // the renderer's members come first in every particle

// The floats of the newest particle from the first free one on.
std::vector<float> Newest(ent_part& part, int count) {
    KS50::TLhLinkList<float*>* live = part.system.GetCollection()->GetLiveList();
    EXPECT_FALSE(live->IsEmpty());
    float* block = *live->begin();
    return std::vector<float>(block + kFirstFree, block + kFirstFree + count);
}

// Writes the effect's program as a file of its own and loads it, as a scene names its effect.
// Each program gets a new name: compiled code is kept per file.
class ProgramFiles {
public:
    bool Load(ent_part& part, const std::string& program) {
        const std::string name = "fx/effect_" + std::to_string(++written_) + ".lua";
        assets_.Write(name, program);
        return part.load(name.c_str());
    }

private:
    KS50::test::TScratchAssets assets_;
    int written_ = 0;
};

// Sets the game frame time for the next update.
void FrameOf(float seconds) {
    game_frame_time_set(seconds);
}

TEST(EntPart, LocusFollowsThePositionAndTheOtherDrawPoint) {
    ProgramFiles files;
    ent_part part;
    part.pos_set(320, 240);
    files.Load(part,
               "pAt = Allocate(2)\npFirst = Allocate(1)\nSetNumParticles(4)\n"
               "pAt:Init(dLocus)\npFirst:Init(dLocus[1])\nCreateParticles(1)\n");
    EXPECT_EQ(Newest(part, 3), (std::vector<float>{320, 240, 320}));

    part.pos_set(10, 20);
    part.system.GetScript()->DoLuaString("CreateParticles(1)");
    EXPECT_EQ(Newest(part, 3), (std::vector<float>{10, 20, 10}));

    // Drawn elsewhere (a dragged copy, an inventory slot): the effect follows the drawing.
    part.draw_at(50, 60);
    part.system.GetScript()->DoLuaString("CreateParticles(1)");
    EXPECT_EQ(Newest(part, 2), (std::vector<float>{50, 60}));
    EXPECT_EQ(part.x, 10);
}

TEST(EntPart, UpPointsAlongTheRotation) {
    struct TCase {
        bool rotated;
        float rotation;
        float up[2];
    };
    ProgramFiles files;
    const TCase cases[] = {
        {false, 0, {0, -1}},        // as built, before any rotation
        {true, 0, {1, 0}},          // rotation 0 turns it to +x
        {true, M_PI / 2, {0, -1}},  // a quarter turn
        {true, M_PI, {-1, 0}},
    };
    for (const TCase& c : cases) {
        ent_part part;
        if (c.rotated) {
            part.rotation_set(c.rotation);
        }
        files.Load(part,
                   "pUpward = Allocate(2)\nSetNumParticles(1)\npUpward:Init(dUp)\n"
                   "CreateParticles(1)\n");
        const std::vector<float> up = Newest(part, 2);
        EXPECT_NEAR(up[0], c.up[0], 1e-6f) << c.rotation;
        EXPECT_NEAR(up[1], c.up[1], 1e-6f) << c.rotation;
    }
}

TEST(EntPart, FunctionsAnswerAsTheirOwnClasses) {
    ent_part part;
    EXPECT_STREQ(part.locus_value.GetClassName(), "locus");
    EXPECT_STREQ(part.up_value.GetClassName(), "up");
    EXPECT_TRUE(part.locus_value.IsKindOf(locus::ClassId()));
    EXPECT_TRUE(part.locus_value.IsA(KS50::TParticleFunction::ClassId()));
    EXPECT_FALSE(part.locus_value.IsKindOf(up::ClassId()));
}

TEST(EntPart, StoppedEffectRunsUntilItsLastParticleDies) {
    // Emits two particles a frame while active; each lives 250 ms, frames are 50 ms.
    ProgramFiles files;
    ent_part part;
    files.Load(part,
               "pAge = Allocate(1)\nSetNumParticles(100)\n"
               "pAge:Anim(pAge + fAge())\nAnim(fExpire(fGreater(pAge, 250)))\n"
               "function Update(elapsed) if gActive then CreateParticles(2) end end\n");
    EXPECT_FALSE(part.active);
    FrameOf(0.05f);
    part.update();
    EXPECT_EQ(part.system.GetParticleCount(), 0);  // not active and nothing alive: left alone

    part.active_set(true);
    for (int i = 0; i < 3; ++i) {
        part.update();
    }
    EXPECT_EQ(part.system.GetParticleCount(), 6);  // aged 150, 100 and 50

    part.active_set(false);
    const int expected[] = {6, 6, 4, 2, 0, 0};
    for (int count : expected) {
        part.update();
        EXPECT_EQ(part.system.GetParticleCount(), count);
    }
}

TEST(EntPart, AlphaReachesTheSystem) {
    ent_part part;
    part.alpha_set(0.25f);
    EXPECT_FLOAT_EQ(part.alpha, 0.25f);
    EXPECT_FLOAT_EQ(part.system.GetAlpha(), 0.25f);
}

}  // namespace

// A name from a scene is a name: text that is no ".lua" file's name never runs as a program,
// and a file that does not exist leaves the effect empty; each says so in the log.
TEST(EntPart, NameThatIsNoFileLoadsNothing) {
    KS50::test::TScratchAssets assets;
    assets.Write("fx/spark", "ran = true\n");
    const char* names[] = {
        "ran = true; SetNumParticles(4); CreateParticles(1)",
        "fx/spark",
        "fx/missing.lua",
    };
    for (const char* name : names) {
        captured_log log;
        ent_part part;
        EXPECT_FALSE(part.load(name)) << name;
        EXPECT_EQ(part.system.GetParticleCount(), 0) << name;
        part.system.GetScript()->DoLuaString("ran_seen = ran and 1 or 0");
        EXPECT_EQ(part.system.GetScript()->GetGlobalNumber("ran_seen"), 0) << name;
        EXPECT_EQ(log.lines_with(name), 1) << name;
    }
}
