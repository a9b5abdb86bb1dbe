// Real COLLADA files from other tools (Debian's Assimp sample models): the duck corner for
// corner against Assimp's own import, kwxport's three meshes and materials, Cinema4D's three
// geometries, strips, a Blender skin document's animation and a nested animation left unread.
#include <assimp/Importer.hpp>
#include <assimp/mesh.h>
#include <assimp/scene.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/model3d/effect_3d.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/render/render_states.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "tests/core/model3d/dae_fixture.h"

namespace KS50 {
namespace {

using namespace testing_dae;

// Holds the importer to documents exported by other tools, which an installed package supplies
// under this folder. Each test copies a sample into its own user folder, loads it through the same
// call as the generated documents, and then compares the container's meshes, effects or
// animations, and in places its log, with values known for that sample. For the duck the expected
// values come from Assimp reading the same document at run time; for the others they are written
// into the test. A sample that is not installed skips its test instead of failing it.
const std::string kFolder = "/usr/share/assimp/models/Collada/";

class TDaeFilesTest : public TDaeTest {
protected:
    // Copied into "user:samples/", so its textures folder is "user:samples/textures".
    std::shared_ptr<TContainerFile> LoadSample(const std::string& name) {
        // Null means only that the sample is not installed. A document that is present but cannot
        // be read comes back as a container whose load state is failed, so the tests check that
        // state themselves.
        if (!std::filesystem::exists(kFolder + name)) {
            return nullptr;
        }
        std::filesystem::create_directories(UserPath("samples"));
        // Without an overwrite option copy_file throws when the target exists, so one test can
        // load a given sample only once.
        std::filesystem::copy_file(kFolder + name, UserPath("samples/" + name));
        return LoadFile("user:samples/" + name);
    }
};

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave the helper and the test would run on with null. It also declares the variable in the
// test's own scope, so two uses in one test need two names.
#define LOAD_SAMPLE(var, name)                                                          \
    auto var = LoadSample(name);                                                        \
    if (!var) {                                                                         \
        GTEST_SKIP() << name << " is missing: scripts/deps installs assimp-testmodels"; \
    }

TEST_F(TDaeFilesTest, TheDuckMatchesAssimpCornerForCorner) {
    LOAD_SAMPLE(duck, "duck_triangulate.dae");
    EXPECT_EQ(duck->GetLoadState(), kAssetLoaded);
    Assimp::Importer importer;
    // Flags of 0 ask for no post-processing, so Assimp neither joins vertices nor reorders faces,
    // and the two imports can be compared face by face. The importer owns the scene and must
    // outlive every use of it.
    const aiScene* scene = importer.ReadFile(kFolder + "duck_triangulate.dae", 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh& theirs = *scene->mMeshes[0];
    ASSERT_EQ(theirs.mNumFaces, 4212u);

    const auto meshes = Meshes(*duck);
    ASSERT_EQ(meshes.size(), 1u);
    TMesh& ours = *meshes[0];
    const std::vector<uint16_t> indices = Indices(ours);
    // Asserted because the loop below takes its range from Assimp's faces: 4212 faces need 12636
    // indices here, or the lookups would run past the end.
    ASSERT_EQ(indices.size(), size_t(3 * theirs.mNumFaces));
    EXPECT_LT(ours.GetVertexCount(), int(indices.size())) << "corners shared";
    const TMeshVertex* vertices = ours.GetMeshVertices();
    ASSERT_NE(vertices, nullptr);
    for (unsigned face = 0; face < theirs.mNumFaces; ++face) {
        for (unsigned k = 0; k < 3; ++k) {
            // The two sides number their vertices differently, so each goes through its own index
            // list. Corner 2 of face 10, for example, is our index 32.
            const unsigned corner = theirs.mFaces[face].mIndices[k];
            const TMeshVertex& v = vertices[indices[face * 3 + k]];
            const aiVector3D& p = theirs.mVertices[corner];
            const aiVector3D& n = theirs.mNormals[corner];
            const aiVector3D& t = theirs.mTextureCoords[0][corner];
            // Positions times the unit (centimetres), v flipped; normals as they stand.
            ASSERT_NEAR(v.x, p.x * 0.01f, 1e-5f) << face;
            // ASSERT stops at the first corner that differs; EXPECT could print up to eight
            // messages for each of 12636 corners.
            ASSERT_NEAR(v.y, p.y * 0.01f, 1e-5f) << face;
            ASSERT_NEAR(v.z, p.z * 0.01f, 1e-5f) << face;
            ASSERT_NEAR(v.nx, n.x, 1e-5f) << face;
            ASSERT_NEAR(v.ny, n.y, 1e-5f) << face;
            ASSERT_NEAR(v.nz, n.z, 1e-5f) << face;
            ASSERT_NEAR(v.u, t.x, 1e-5f) << face;
            ASSERT_NEAR(v.v, 1.0f - t.y, 1e-5f) << face;
        }
    }
    // Its picture is a TGA the textures folder beside it does not hold: the effect still has a
    // texture, registered by that name, whose load fails in the texture system.
    auto model = duck->GetModels()->Front();
    auto effect = std::dynamic_pointer_cast<T3dEffect>(model->GetMeshData().Front().effect);
    ASSERT_TRUE(effect);
    EXPECT_EQ(AssetCastToTexture(manager_->FindAsset(("user:samples/textures/duckCM.tga"))),
              effect->GetTexture());
}

TEST_F(TDaeFilesTest, KwxportGivesThreeMeshesWithTheirMaterials) {
    LOAD_SAMPLE(box, "kwxport_test_vcolors.dae");
    EXPECT_EQ(box->GetLoadState(), kAssetLoaded);
    // One geometry with three primitive elements gives three meshes, each named by the geometry's
    // id. Their order matters to the triangle counts below.
    EXPECT_EQ(Names(*box->GetMeshes()),
              (std::vector<std::string>{"Box01-mesh", "Box01-mesh", "Box01-mesh"}));
    const int triangles[] = {2, 2, 8};
    int i = 0;
    for (const auto& mesh : *box->GetMeshes()) {
        EXPECT_EQ(mesh->GetIndexCount(), 3 * triangles[i++]);
        EXPECT_NE(mesh->GetMeshVertices(), nullptr) << "normals beside colours: lit vertices";
    }
    ASSERT_EQ(box->GetModels()->GetCount(), 1);
    auto model = box->FindModel("cube.max");
    ASSERT_TRUE(model);
    // Gathered in part order, so that the three names looked up after the loop also pin which part
    // has which picture.
    std::vector<std::shared_ptr<TTexture>> textures;
    for (const auto& part : model->GetMeshData()) {
        EXPECT_EQ(std::string(part.boneName.CStr()), "Box01-node");
        auto effect = std::dynamic_pointer_cast<T3dEffect>(part.effect);
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->GetShadeMode(), kShadeGouraud);
        EXPECT_NEAR(effect->GetMaterial().specular.r, 0.9f, 1e-6f);
        // 0 is a filter the sampler chose; an effect whose texture names no sampler reports -1
        // instead.
        EXPECT_EQ(effect->GetTextureFilter(), 0) << "NONE";
        EXPECT_EQ(effect->GetWrapU(), kWrapRepeat);
        textures.push_back(effect->GetTexture());
    }
    ASSERT_EQ(textures.size(), 3u);
    auto first = std::dynamic_pointer_cast<T3dEffect>(model->GetMeshData().Front().effect);
    EXPECT_NEAR(first->GetMaterial().power, 0.228923f, 1e-6f) << "the bottom's shininess";
    EXPECT_EQ(AssetCastToTexture(manager_->FindAsset(("user:samples/textures/bottom.tga"))),
              textures[0]);
    EXPECT_EQ(AssetCastToTexture(manager_->FindAsset(("user:samples/textures/top.tga"))),
              textures[1]);
    EXPECT_EQ(AssetCastToTexture(manager_->FindAsset(("user:samples/textures/updown.tga"))),
              textures[2]);
}

TEST_F(TDaeFilesTest, Cinema4DGivesThreeGeometriesAndStripsTheirFirstStrip) {
    LOAD_SAMPLE(shapes, "Cinema4D.dae");
    EXPECT_EQ(Names(*shapes->GetMeshes()), (std::vector<std::string>{"ID5", "ID14", "ID23"}));
    EXPECT_EQ(shapes->GetModels()->Front()->GetMeshData().GetCount(), 3);

    // If this second sample is missing the test is reported as skipped, though the checks above
    // have already run.
    LOAD_SAMPLE(cube, "cube_tristrips.dae");
    ASSERT_EQ(cube->GetMeshes()->GetCount(), 1);
    EXPECT_EQ(cube->GetMeshes()->Front()->GetPrimitiveType(), kPrimTriangleStrip);
    // Four indices are one strip of two triangles. The strips after the first are not joined to it
    // but reported in the log.
    EXPECT_EQ(cube->GetMeshes()->Front()->GetIndexCount(), 4);
    EXPECT_TRUE(Logged("tristrips of geometry")) << LogText();
}

TEST_F(TDaeFilesTest, BlenderMatrixChannelsBecomeOneAnimation) {
    LOAD_SAMPLE(clips, "library_animation_clips.dae");
    EXPECT_EQ(clips->GetLoadState(), kAssetLoaded);
    // The twelve channels share one animation instead of making one each, so a single lookup by
    // name reaches the whole movement.
    ASSERT_EQ(clips->GetAnimations()->GetCount(), 1);
    auto animation =
        std::dynamic_pointer_cast<TSkeletalAnimation>(clips->FindAnimation("animation"));
    ASSERT_TRUE(animation);
    const auto& channels = animation->GetChannels();
    ASSERT_EQ(channels.size(), 12u);
    EXPECT_EQ(std::string(channels[0].name.CStr()), "Armature");
    EXPECT_EQ(std::string(channels[1].name.CStr()), "id-bone-7");
    EXPECT_EQ(channels[0].rotations.size(), 15u);
    EXPECT_NEAR(animation->GetDuration(), 0.8333333f, 1e-5f);
    // Its geometry is polygons, which stay unread: no mesh, so the skin builds nothing.
    EXPECT_TRUE(clips->GetMeshes()->IsEmpty());
    EXPECT_TRUE(Logged("holds what is not read: polygons")) << LogText();
}

TEST_F(TDaeFilesTest, NestedAnimationsAndPolylistsAreNamedOnce) {
    LOAD_SAMPLE(box, "box_nested_animation.dae");
    EXPECT_EQ(box->GetLoadState(), kAssetLoaded);
    // Both lists are empty although the load succeeded: elements the importer does not read are
    // reported, not treated as errors.
    EXPECT_TRUE(box->GetAnimations()->IsEmpty());
    EXPECT_TRUE(box->GetMeshes()->IsEmpty());
    // The whole line is matched, so the three kinds must appear together and in this order. A
    // count of 1 also shows that the notice is not repeated for each element.
    EXPECT_EQ(CountLogged("COLLADA file user:samples/box_nested_animation.dae: document: holds "
                          "what is not read: nested "
                          "animation, node transforms other than matrix, polylist"),
              1)
        << LogText();
}

}  // namespace
}  // namespace KS50
