// A shipped effect on the real OpenGL device, headless: its sparks show where it is drawn and
// leave the background behind once their life is over.
#include <filesystem>

#include "core/files/file_index.h"
#include "core/particles/particle_system.h"
#include "tests/platform/textures/texture_draw_fixture.h"

namespace KS50 {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

class ParticleDeviceTest : public testing_textures::TTextureDrawTest {
protected:
    // The effect as shipped, copied below the scratch working folder.
    void CopyEffect(const char* name) {
        const std::filesystem::path source =
            (std::filesystem::path(KS50_TEST_DATA).parent_path().parent_path() / "assets" / "fx" /
             name);
        std::filesystem::create_directories(root_ + "/fx");
        std::filesystem::copy_file(source, root_ + "/fx/" + name);
        // The scratch folder serves as the assets folder too.
        const std::string user = root_ + "/user";
        TFileSystemRoots roots;
        roots.working = root_.c_str();
        roots.assets = root_.c_str();
        roots.user = user.c_str();
        SetFileSystemRoots(roots);
        ClearFileIndex();
        IndexFolder(root_.c_str(), "");
    }
};

TEST_F(ParticleDeviceTest, ShippedEffectShowsAtItsPointThenLeavesTheBackground) {
    CopyEffect("spark_burst.lua");
    TLuaParticleSystem::SeedGenerator(5489);
    TLuaParticleSystem system;
    ASSERT_TRUE(system.LoadScript("fx/spark_burst.lua")) << LogText();
    const TVec3 point(40, 20, 0);

    system.Update(16);
    ASSERT_EQ(system.GetParticleCount(), 32);
    Frame([&] { system.Draw(&point); });
    testing_images::TImage screen = Screen();
    EXPECT_EQ(screen.At(40, 20), 0xFFFFFFFFu);
    EXPECT_EQ(screen.At(10, 20), kBlack);
    EXPECT_EQ(screen.At(40, 40), kBlack);

    system.Update(600);
    EXPECT_EQ(system.GetParticleCount(), 0);
    Frame([&] { system.Draw(&point); });
    screen = Screen();
    EXPECT_EQ(screen.At(40, 20), kBlack);
}

}  // namespace
}  // namespace KS50
