// The skinned arm from its COLLADA document and from the model file written of it: the same
// objects, names made unique where the document repeats them, vertices, indices, bones and
// keys; and what the writer reports and repairs on the way.
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/model3d/message_conversions.h"
#include "core/model3d/proto/skin.pb.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "tests/core/model3d/dae_fixture.h"

namespace KS50 {
namespace {

using namespace testing_dae;

using TDaeConvertTest = TDaeTest;

// Compares cell by cell within a tolerance and names the matrix and the cell on failure. The bone
// rest matrices go through here, while vertices and keys are compared exactly.
void ExpectNear(const TMat4& a, const TMat4& b, const std::string& what) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << what << " [" << r << "][" << c << "]";
        }
    }
}

// The name without the "_" the writer appended to make it unique.
std::string Unique(const TString& name) {
    // Strips every "_" at the end, so "arm-mesh_" becomes "arm-mesh". A name that ends in "_" in
    // the document itself would lose that one too and no longer match.
    std::string text = name.CStr();
    while (!text.empty() && text.back() == '_') {
        text.pop_back();
    }
    return text;
}

// The order of the arguments matters: a comes from the document and b from the model file, and
// just the name of b is stripped. An ASSERT that fails in here leaves this helper, not the test
// that called it.
void ExpectSameMesh(TMesh& a, TMesh& b) {
    EXPECT_EQ(std::string(a.GetName().CStr()), Unique(b.GetName()));
    ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
    EXPECT_EQ(Indices(a), Indices(b));
    EXPECT_EQ(a.GetPrimitiveType(), b.GetPrimitiveType());
    // A mesh holds either lit vertices or coloured ones, and the getter for lit vertices returns
    // null for the coloured kind. Both sides must hold the same kind before their vertices can be
    // compared.
    if (a.GetMeshVertices() != nullptr) {
        ASSERT_NE(b.GetMeshVertices(), nullptr);
        for (int i = 0; i < a.GetVertexCount(); ++i) {
            const TMeshVertex& p = a.GetMeshVertices()[i];
            const TMeshVertex& q = b.GetMeshVertices()[i];
            // The floats must be equal, not just near, as writing and reading the model file
            // should not change them.
            EXPECT_EQ(std::vector<float>({p.x, p.y, p.z, p.nx, p.ny, p.nz, p.u, p.v}),
                      std::vector<float>({q.x, q.y, q.z, q.nx, q.ny, q.nz, q.u, q.v}));
        }
    } else {
        ASSERT_NE(b.GetColorVertices(), nullptr);
        for (int i = 0; i < a.GetVertexCount(); ++i) {
            EXPECT_EQ(a.GetColorVertices()[i].color.value, b.GetColorVertices()[i].color.value);
            EXPECT_EQ(a.GetColorVertices()[i].x, b.GetColorVertices()[i].x);
        }
    }
}

TEST_F(TDaeConvertTest, TheArmLoadsTheSameFromItsModelFile) {
    // One document takes two paths here: loaded directly, and converted to a model file that is
    // then loaded. The rest of the test compares the two containers part by part.
    auto dae = LoadFile(CopyArm(UserPath("")));
    ASSERT_EQ(dae->GetLoadState(), kAssetLoaded) << LogText();
    auto p3d = Convert(*dae, UserPath(""), "arm_converted.p3d");
    ASSERT_TRUE(p3d);
    ASSERT_EQ(p3d->GetLoadState(), kAssetLoaded) << LogText();

    // Two primitive elements under one geometry, skinned by one controller: two meshes and two
    // skinned meshes of one name each, made unique in the file.
    EXPECT_EQ(Names(*dae->GetMeshes()),
              (std::vector<std::string>{"arm-mesh", "arm-mesh", "arm-skin", "arm-skin"}));
    EXPECT_EQ(Names(*p3d->GetMeshes()),
              (std::vector<std::string>{"arm-mesh", "arm-mesh_", "arm-skin", "arm-skin_"}));
    const auto daeMeshes = Meshes(*dae);
    const auto p3dMeshes = Meshes(*p3d);
    for (size_t i = 0; i < daeMeshes.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameMesh(*daeMeshes[i], *p3dMeshes[i]);
        auto a = AssetCast<TSkinMesh>(daeMeshes[i]);
        auto b = AssetCast<TSkinMesh>(p3dMeshes[i]);
        // AssetCast gives null for a plain mesh, so this checks that both sides are skinned or
        // both are not. It also makes the use of b below valid whenever a is set.
        ASSERT_EQ(bool(a), bool(b));
        if (a) {
            ExpectSameMesh(*a->GetInnerMesh(), *b->GetInnerMesh());
            // Saving both skins to messages lets one comparison of bytes cover whatever the
            // message holds, bone indices included.
            KsProtoBuf::Skin skinA, skinB;
            a->SaveSkinToMessage(&skinA);
            b->SaveSkinToMessage(&skinB);
            // The two names may differ by the "_" added for uniqueness, which ExpectSameMesh has
            // already dealt with. They are made equal so that a difference in the bytes means a
            // difference in the skin data.
            skinB.set_name(skinA.name());
            skinB.mutable_mesh()->set_name(skinA.mesh().name());
            EXPECT_EQ(skinA.SerializeAsString(), skinB.SerializeAsString());
        }
    }
    // The arm's one-to-five influences: the position at x = 150 kept four, the one at x = 200
    // binds 0.4 of its weight to no joint.
    auto armSkin = AssetCast<TSkinMesh>(daeMeshes[2]);
    KsProtoBuf::Skin skin;
    armSkin->SaveSkinToMessage(&skin);
    // Finds the first vertex of the inner mesh at a position, or -1, since the loader decides the
    // vertex order. Positions are in the loaded unit: 150 in the document, in centimetres, is 1.5
    // here.
    auto vertexAt = [&armSkin](float x, float y) {
        const TMeshVertex* v = armSkin->GetInnerMesh()->GetMeshVertices();
        for (int i = 0; i < armSkin->GetVertexCount(); ++i) {
            if (std::fabs(v[i].x - x) < 1e-5f && std::fabs(v[i].y - y) < 1e-5f) {
                return i;
            }
        }
        return -1;
    };
    const int five = vertexAt(1.5f, -0.2f);
    const int unbound = vertexAt(2.0f, 0.2f);
    // An index of -1 must stop the test before it is used to look up skin data.
    ASSERT_GE(five, 0);
    ASSERT_GE(unbound, 0);
    // The document gives this vertex five influences, and four of them are kept.
    EXPECT_EQ(skin.skin_data(five).bone_indices_size(), 4);
    // 65535 in place of a bone index marks the share of the weight that belongs to no joint.
    EXPECT_EQ(skin.skin_data(unbound).bone_indices(1), 65535u);

    EXPECT_EQ(Names(*dae->GetModels()), Names(*p3d->GetModels()));
    auto a = AssetCast<TSkinnedModel>(dae->GetModels()->Front());
    auto b = AssetCast<TSkinnedModel>(p3d->GetModels()->Front());
    ASSERT_TRUE(a && b && a->GetSkeleton() && b->GetSkeleton());
    const auto& bonesA = a->GetSkeleton()->GetBones();
    const auto& bonesB = b->GetSkeleton()->GetBones();
    ASSERT_EQ(bonesA.size(), 2u);
    ASSERT_EQ(bonesA.size(), bonesB.size());
    for (size_t i = 0; i < bonesA.size(); ++i) {
        EXPECT_EQ(bonesA[i].GetName(), bonesB[i].GetName());
        EXPECT_EQ(bonesA[i].GetNodeId(), bonesB[i].GetNodeId());
        EXPECT_EQ(bonesA[i].GetParent(), bonesB[i].GetParent());
        ExpectNear(bonesA[i].GetRest(), bonesB[i].GetRest(), "rest");
    }
    // The rest matrix keeps its translation in column 3, so this is the x offset of the second
    // bone from its parent: 100 cm in the document, 1.0 once loaded.
    EXPECT_NEAR(bonesA[1].GetRest().m[0][3], 1.0f, 1e-6f) << "100 cm";
    std::vector<std::string> parts;
    for (const auto& part : b->GetMeshData()) {
        parts.push_back(std::string(part.mesh->GetName().CStr()) + "@" + part.boneName.CStr());
        EXPECT_TRUE(part.effect);
    }
    // The parts refer to the meshes by their unique names, so the second one must carry the "_"
    // too. Without it both parts would lead to the same mesh.
    EXPECT_EQ(parts, (std::vector<std::string>{"arm-skin@arm_node", "arm-skin_@arm_node"}));

    // The cast gives null if the animation is missing or of another kind, and the ASSERT below
    // covers both.
    auto keysA = std::dynamic_pointer_cast<TSkeletalAnimation>(dae->FindAnimation("animation"));
    auto keysB = std::dynamic_pointer_cast<TSkeletalAnimation>(p3d->FindAnimation("animation"));
    ASSERT_TRUE(keysA && keysB);
    EXPECT_EQ(keysA->GetDuration(), keysB->GetDuration());
    ASSERT_EQ(keysA->GetChannels().size(), 1u);
    const TAnimationChannel& channelA = keysA->GetChannels()[0];
    const TAnimationChannel& channelB = keysB->GetChannels()[0];
    EXPECT_EQ(channelA.name, channelB.name);
    ASSERT_EQ(channelA.rotations.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(channelA.rotations[k], channelB.rotations[k]);
        EXPECT_EQ(channelA.translations[k], channelB.translations[k]);
        EXPECT_EQ(channelA.scales[k], channelB.scales[k]);
    }
    // The translations are scaled like the bones, so the last key also reads 1.0 for 100 cm.
    EXPECT_NEAR(channelA.translations[3].x, 1.0f, 1e-6f);
}

TEST_F(TDaeConvertTest, ModelsWithoutSkeletonLoadAndScaledBonesAreReported) {
    // The smallest document with a model: one triangle placed by one node, with no controller and
    // so no skeleton. The model takes its name from the id of the visual scene, "plain".
    const std::string plain = Document(
        "<library_geometries>" +
        Geometry("g", FloatSource("g-pos", "0 0 0 1 0 0 0 1 0", 3, {"X", "Y", "Z"}),
                 "<triangles count=\"1\">" + VertexInput("g") + "<p>0 1 2</p></triangles>") +
        "</library_geometries><library_visual_scenes><visual_scene id=\"plain\"><node "
        "id=\"n\"><instance_geometry url=\"#g\"/></node></visual_scene>"
        "</library_visual_scenes><scene><instance_visual_scene url=\"#plain\"/></scene>");
    auto dae = Load(plain, "models/plain.dae");
    auto p3d = Convert(*dae, UserPath(""), "plain.p3d");
    ASSERT_TRUE(p3d);
    EXPECT_EQ(Names(*p3d->GetModels()), std::vector<std::string>{"plain"});

    // The forearm's node scaled by 2: the bone record keeps no scale, and says so.
    CopyArm(UserPath(""));
    std::ifstream in(UserPath("models/arm.dae"));
    std::string arm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string fore = "1 0 0 100 0 1 0 0 0 0 1 0 0 0 0 1";
    // The edit depends on this exact matrix text in the arm document. If it were gone, replace
    // would be called with npos and throw, so the test stops here with a clear failure.
    ASSERT_NE(arm.find(fore), std::string::npos);
    // The three diagonal cells change from 1 to 2 while the offset of 100 stays, which is a pure
    // scale by (2, 2, 2) on the forearm.
    arm.replace(arm.find(fore), fore.size(), "2 0 0 100 0 2 0 0 0 0 2 0 0 0 0 1");
    auto scaled = Load(arm, "models/scaled.dae");
    // A scaled bone does not make the conversion fail. The loss shows up only as the log line
    // checked below, which names the document, the model, the bone and the scale.
    ASSERT_TRUE(Convert(*scaled, UserPath(""), "scaled.p3d"));
    EXPECT_TRUE(
        Logged("user:models/scaled.dae: model arm, bone fore_node: its matrix scales by "
               "(2, 2, 2), which the model file does not keep"))
        << LogText();
}

}  // namespace
}  // namespace KS50
