// Meshes, skinned meshes, skeletons and models built from messages: computed normals, index
// checks, CPU skinning, bone placement, quaternion conversions, drawing on a recording
// renderer, and every object saved and built again.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/model3d/camera.h"
#include "core/model3d/effect.h"
#include "core/model3d/mesh.h"
#include "core/model3d/proto/camera.pb.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "core/render/renderer.h"
#include "core/render/renderer_impl.h"
#include "tests/core/image/image_fixture.h"
#include "tests/core/model3d/p3d_fixture.h"

namespace KS50 {
namespace {

using namespace testing_p3d;

// Gives each test an asset manager on top of the image folder fixture. The manager must exist
// before a mesh is built from a message, since the mesh registers itself there, and it is released
// before the folder it was set up in is torn down.
class MeshTest : public testing_images::TImageFolder {
protected:
    void SetUp() override {
        TImageFolder::SetUp();
        manager_ = std::make_unique<TAssetManager>();
    }
    void TearDown() override {
        manager_.reset();
        TImageFolder::TearDown();
    }
    // Searches the log text as a whole, so a match may come from any earlier step of the same
    // test.
    bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

    std::unique_ptr<TAssetManager> manager_;
};

// Compares with a tolerance of 1e-4, since skinned and rotated positions carry rounding. The label
// names the case when a comparison fails.
void ExpectVec(const TVec3& v, float x, float y, float z, const char* what = "") {
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

TVec3 Normal(const TMeshVertex& v) {
    return TVec3(v.nx, v.ny, v.nz);
}

// Builds a mesh straight from positions, without a message. Normals may be left out or be fewer
// than the positions; those vertices reach the constructor with a zero normal, which it takes as
// missing.
std::shared_ptr<TMeshImpl> LitMesh(const std::vector<TVec3>& positions,
                                   const std::vector<uint16_t>& indices, int primitive,
                                   const std::vector<TVec3>& normals = {}) {
    // The trailing parentheses value-initialise the array. Without them the normals not set below
    // could hold garbage and would not count as missing.
    std::unique_ptr<TMeshVertex[]> vertices(new TMeshVertex[positions.size()]());
    for (size_t i = 0; i < positions.size(); ++i) {
        vertices[i].x = positions[i].x;
        vertices[i].y = positions[i].y;
        vertices[i].z = positions[i].z;
        if (i < normals.size()) {
            vertices[i].nx = normals[i].x;
            vertices[i].ny = normals[i].y;
            vertices[i].nz = normals[i].z;
        }
    }
    // The mesh takes ownership of the vertex array; the count is passed along because a bare array
    // does not carry one.
    return std::make_shared<TMeshImpl>("m", std::move(vertices), int(positions.size()), indices,
                                       primitive);
}

TEST_F(MeshTest, MissingNormalsAreComputed) {
    // Given normals stay as they are, even unnormalised.
    auto given = LitMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, kPrimTriangleList,
                         {{0, 0, 5}, {0, 0, 5}, {1, 0, 0}});
    ExpectVec(Normal(given->GetMeshVertices()[0]), 0, 0, 5);
    // Vertex 0 shares a small triangle facing +z and a large one facing +x: it leans to +x.
    auto lean = LitMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 3, 0}, {0, 0, 3}}, {0, 1, 2, 0, 3, 4},
                        kPrimTriangleList);
    // The face normals are summed by size before normalising. The small triangle gives a cross
    // product of (0, 0, 1) and the large one (9, 0, 0), so the sum (9, 0, 1) becomes about (0.99,
    // 0, 0.11). With equal shares x and z would be the same and the next check would fail.
    const TVec3 n0 = Normal(lean->GetMeshVertices()[0]);
    EXPECT_GT(n0.x, n0.z);
    EXPECT_NEAR(n0.Length(), 1.0f, 1e-5f);
    // Vertex 1 belongs to the small triangle alone, so it keeps that triangle's normal.
    ExpectVec(Normal(lean->GetMeshVertices()[1]), 0, 0, 1);
    // Lines keep their zero normals.
    auto lines = LitMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, kPrimLineList);
    ExpectVec(Normal(lines->GetMeshVertices()[0]), 0, 0, 0);
    // A flat strip: every second triangle turns back, so all normals face one way.
    auto strip = LitMesh({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 1, 2, 3, 4},
                         kPrimTriangleStrip);
    // Triangle 0, 1, 2 faces -z, while 1, 2, 3 taken in plain order faces +z. Without turning the
    // odd triangles, vertices 1 and 3 would each sum one of both and end at zero.
    for (int i = 0; i < 5; ++i) {
        ExpectVec(Normal(strip->GetMeshVertices()[i]), 0, 0, -1, "strip");
    }
    // A fan around vertex 0; a vertex no triangle touches stays zero.
    auto fan = LitMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {0, 1, 2, 3},
                       kPrimTriangleFan);
    ExpectVec(Normal(fan->GetMeshVertices()[0]), 0, 0, 1, "fan");
    // The normal of vertex 4 has zero length, so normalising must leave it as it is and not divide
    // by zero.
    ExpectVec(Normal(fan->GetMeshVertices()[4]), 0, 0, 0, "untouched");
}

TEST_F(MeshTest, MeshMessagesAreCheckedAndRegistered) {
    KsProtoBuf::Mesh cube;
    FillCube(cube, "cube");
    auto mesh = TMeshImpl::CreateFromMessage("models/room", cube);
    ASSERT_NE(mesh, nullptr);
    // The asset key is the file's name followed by the mesh's own name in angle brackets.
    EXPECT_EQ(manager_->FindAsset("models/room<cube>"), mesh);
    EXPECT_EQ(mesh->GetIndexCount(), 36);
    EXPECT_NEAR(Normal(mesh->GetMeshVertices()[7]).Length(), 1.0f, 1e-5f);

    // Each defect goes into its own copy of the good cube, so a rejection can have just one cause.
    KsProtoBuf::Mesh kind3 = cube;
    kind3.set_vertex_type(KsProtoBuf::VERTEX_TYPE_RESERVED_3);
    EXPECT_EQ(TMeshImpl::CreateFromMessage("b", kind3), nullptr);
    EXPECT_TRUE(Logged("TMeshImpl : Attempt to create a mesh with unknown vertex type 3"));

    // The cube's last vertex is 7, so 8 is the first index past the end. 70000 does not fit the
    // mesh's 16-bit indices and would wrap to 4464; the message must name the full value, so the
    // check has to come before narrowing.
    for (uint32_t bad : {8u, 70000u}) {
        KsProtoBuf::Mesh past = cube;
        past.set_indices(5, bad);
        EXPECT_EQ(TMeshImpl::CreateFromMessage("models/bad", past), nullptr) << bad;
        EXPECT_TRUE(Logged("Mesh cube of models/bad rejected: index " + std::to_string(bad)));
    }
    // A mesh with a name but no vertices or indices is refused as well.
    KsProtoBuf::Mesh empty;
    empty.set_name("empty");
    EXPECT_EQ(TMeshImpl::CreateFromMessage("b", empty), nullptr);
}

// --- Skinning ---

// A skeleton of roots translated as given; bone i is named "b<i>".
std::shared_ptr<TSkeleton> Roots(const std::string& name, const std::vector<TVec3>& offsets,
                                 const std::vector<std::string>& names = {}) {
    std::vector<TBone> bones;
    for (size_t i = 0; i < offsets.size(); ++i) {
        TMat4 rest;
        // Bone matrices hold their translation in the last column, unlike the model world matrices
        // further down, which hold it in the last row.
        rest.m[0][3] = offsets[i].x;
        rest.m[1][3] = offsets[i].y;
        rest.m[2][3] = offsets[i].z;
        const std::string bone = i < names.size() ? names[i] : "b" + std::to_string(i);
        // The parent -1 makes each bone a root, so its world matrix equals the rest matrix given
        // here.
        bones.emplace_back(bone.c_str(), bone.c_str(), -1, rest);
    }
    return std::make_shared<TSkeleton>(name.c_str(), bones);
}

struct TInfluence {
    uint16_t bone;
    float weight;
};

// One lit vertex at (1, 1, 1) with normal (0, 0, 1), skinned by bones "b0".."b2" whose
// inverse bind matrices are the identity.
std::shared_ptr<TSkinMesh> OneVertexSkin(const std::vector<TInfluence>& influences) {
    // The normal is given, so the constructor has nothing to compute for this single point.
    auto inner = LitMesh({{1, 1, 1}}, {0}, kPrimPointList, {{0, 0, 1}});
    TSkinVertex skin;
    // Influences not listed keep the defaults of TSkinVertex. The caller must not pass more than
    // the record has room for.
    for (size_t j = 0; j < influences.size(); ++j) {
        skin.bones[j] = influences[j].bone;
        skin.weights[j] = influences[j].weight;
    }
    // Default matrices are the identity, so a bone's world matrix acts on the rest position
    // directly. The name list ties indices 0 to 2 to "b0" to "b2".
    return std::make_shared<TSkinMesh>("s", inner, std::vector<TSkinVertex>{skin},
                                       std::vector<TMat4>(3),
                                       std::vector<TString>{"b0", "b1", "b2"});
}

TEST_F(MeshTest, SkinningFollowsTheWeightedBones) {
    struct TCase {
        std::vector<TInfluence> influences;
        TVec3 expected;
        const char* what;
    };
    // The half-and-half case blends (3, 1, 1) and (1, 3, 1) into (2, 2, 1). Where one half is
    // dropped, the other gives 0.5 x (3, 1, 1) = (1.5, 0.5, 0.5), because weights are not scaled
    // back up to 1. An influence with weight 0 ends the list, while one with a bad bone is just
    // passed over. If none can be used, the vertex stays at rest.
    const TCase cases[] = {
        {{{0, 1.0f}}, {1, 1, 1}, "identity skin keeps the rest position"},
        {{{1, 0.5f}, {2, 0.5f}}, {2, 2, 1}, "half on +2x, half on +2y"},
        {{{1, 0.5f}, {0, 0.0f}, {2, 0.5f}}, {1.5f, 0.5f, 0.5f}, "a zero weight ends them"},
        {{{7, 1.0f}}, {1, 1, 1}, "a bone past the list: kept at rest"},
        {{{TSkinVertex::kNoBone, 1.0f}}, {1, 1, 1}, "the empty record: kept at rest"},
        {{{7, 0.5f}, {1, 0.5f}}, {1.5f, 0.5f, 0.5f}, "a bad influence skipped, the next used"},
    };
    auto skeleton = Roots("sk", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    for (const TCase& c : cases) {
        // A new mesh for each case, so no vertex carries over the result of the case before.
        auto mesh = OneVertexSkin(c.influences);
        mesh->Skin(*skeleton);
        const TMeshVertex& v = mesh->GetMeshVertices()[0];
        ExpectVec(TVec3(v.x, v.y, v.z), c.expected.x, c.expected.y, c.expected.z, c.what);
        // The normal comes out at unit length even where the weights add up to just 0.5.
        EXPECT_NEAR(Normal(v).Length(), 1.0f, 1e-5f) << c.what;
    }
}

TEST_F(MeshTest, TheBoneMappingFollowsTheSkeletonsNames) {
    auto mesh = OneVertexSkin({{1, 1.0f}});  // bone "b1"
    auto first = Roots("same", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    mesh->Skin(*first);
    EXPECT_FLOAT_EQ(mesh->GetMeshVertices()[0].x, 3.0f);
    // Same name, other order: "b1" is now the bone moved by (0, 0, 4).
    auto second = Roots("same", {{0, 0, 4}, {0, 0, 0}, {0, 0, 0}}, {"b1", "b0", "b2"});
    // A mapping remembered by skeleton name alone would still use index 1, which is now the
    // unmoved "b0", and give (1, 1, 1). The expected x of 1 also shows that skinning starts from
    // the rest position and not from the earlier result of 3.
    mesh->Skin(*second);
    const TMeshVertex& v = mesh->GetMeshVertices()[0];
    ExpectVec(TVec3(v.x, v.y, v.z), 1, 1, 5);
    // A skeleton without "b1": identity, logged.
    auto lacking = Roots("other", {{9, 9, 9}}, {"b0"});
    // The one bone here moves by 9, so a fallback to bone 0 would be plain to see.
    mesh->Skin(*lacking);
    ExpectVec(TVec3(mesh->GetMeshVertices()[0].x, mesh->GetMeshVertices()[0].y,
                    mesh->GetMeshVertices()[0].z),
              1, 1, 1);
    EXPECT_TRUE(Logged("not in skeleton other"));
}

TEST_F(MeshTest, SkinMessagesWithDisagreeingListsAreRejected) {
    KsProtoBuf::P3dFile arm;
    FillArm(arm);
    // The untouched skin has to be accepted first, or the rejections below would prove nothing.
    ASSERT_NE(TSkinMesh::CreateFromMessage("ok", arm.skins(0)), nullptr);
    using TBreak = void (*)(KsProtoBuf::Skin&);
    // In turn: a bone name without a matrix, a skin record without a vertex, a weight without a
    // bone index, too many influences on one vertex, and a vertex type the inner mesh refuses.
    const TBreak breaks[] = {
        [](KsProtoBuf::Skin& s) { s.add_bone_names("extra"); },
        [](KsProtoBuf::Skin& s) { s.add_skin_data(); },
        [](KsProtoBuf::Skin& s) { s.mutable_skin_data(0)->add_weights(0.5f); },
        [](KsProtoBuf::Skin& s) {
            // Indices and weights grow together, so their counts still agree and it is the number
            // of influences that must cause the rejection.
            for (int i = 0; i < 4; ++i) {
                s.mutable_skin_data(0)->add_bone_indices(0);
                s.mutable_skin_data(0)->add_weights(0.1f);
            }
        },
        [](KsProtoBuf::Skin& s) {
            s.mutable_mesh()->set_vertex_type(KsProtoBuf::VERTEX_TYPE_RESERVED_4);
        },
    };
    // Each mend damages a fresh copy of the skin, so the defects do not pile up.
    for (TBreak mend : breaks) {
        KsProtoBuf::Skin skin = arm.skins(0);
        mend(skin);
        EXPECT_EQ(TSkinMesh::CreateFromMessage("broken", skin), nullptr);
    }
    EXPECT_TRUE(Logged("TSkinMesh : Skin arm_skin of broken rejected"));
}

// --- Skeletons and quaternions ---

TEST_F(MeshTest, BonesTakeTheirWorldFromTheirParents) {
    KsProtoBuf::Skeleton message;
    message.set_name("sk");
    AddBone(message, "root", -1, TVec3(1, 2, 3));
    AddBone(message, "child", 0, TVec3(0, 1, 0));
    AddBone(message, "self", 2, TVec3(0, 0, 1));   // its own parent
    AddBone(message, "stray", 9, TVec3(0, 0, 1));  // outside the array
    auto skeleton = TSkeleton::CreateFromMessage(message);
    const auto& bones = skeleton->GetBones();
    EXPECT_EQ(bones[0].GetWorld().Row(0), TVec4(1, 0, 0, 1));
    EXPECT_EQ(bones[0].GetWorld().Row(2), TVec4(0, 0, 1, 3));
    // The child's y is the root's 2 plus its own 1, which makes 3.
    EXPECT_EQ(bones[1].GetWorld().Row(1), TVec4(0, 1, 0, 3));
    // Both invalid parents are replaced by -1, so these bones count as roots. A bone left as its
    // own parent would add its offset again at each update.
    EXPECT_EQ(bones[2].GetParent(), -1);
    EXPECT_EQ(bones[3].GetParent(), -1);
    EXPECT_TRUE(Logged("2 bones of skeleton sk have no valid parent"));
    skeleton->UpdateWorldMatrices();
    skeleton->UpdateWorldMatrices();
    EXPECT_EQ(skeleton->GetBones()[2].GetWorld().Row(2), TVec4(0, 0, 1, 1)) << "no growth";

    // A posed child with scale 2; a posed root ignores its scale.
    skeleton->GetBones()[1].SetPose(TVec4(0, 0, 0, 1), TVec3(0, 1, 0), TVec3(2, 2, 2));
    skeleton->GetBones()[0].SetPose(TVec4(0, 0, 0, 1), TVec3(0, 0, 0), TVec3(2, 2, 2));
    skeleton->UpdateWorldMatrices();
    // The root's scale of 2 is dropped, leaving the identity. The child keeps its own: 2 on the
    // diagonal, with its translation of 1 not scaled.
    EXPECT_EQ(skeleton->GetBones()[0].GetWorld(), TMat4());
    EXPECT_EQ(skeleton->GetBones()[1].GetWorld().Row(1), TVec4(0, 2, 0, 1));
}

TEST_F(MeshTest, MatrixToQuatUndoesQuatToMatrix) {
    // The three half turns about single axes have w = 0 and a different largest component each, so
    // a conversion that divides by w alone would fail on them. The others cover a negative w and
    // mixed axes.
    const TVec4 rotations[] = {
        {0, 0, 0, 1},
        {1, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        {0.5f, 0.5f, 0.5f, 0.5f},
        {0.6f, 0, 0, -0.8f},
        {0.1f, -0.7f, 0.1f, 0.7f},
        {0, 0.8f, 0.6f, 0},  // trace below zero
    };
    for (TVec4 q : rotations) {
        q.Normalize();
        const TVec4 back = MatrixToQuat(QuatToMatrix(q));
        // q and -q describe the same rotation, so either sign may come back. The absolute dot
        // product is 1 for both.
        EXPECT_NEAR(std::fabs(TVec4::Dot(q, back)), 1.0f, 1e-4f)
            << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
}

// --- Drawing ---

class TRecordingImpl : public TRendererImpl {
public:
    // Reporting success lets the renderer go through a frame without a device.
    bool BeginDraw() override { return true; }
    void SetTransform(TTransform which, const TMat4& matrix) override {
        // The matrix is kept so that a later draw call can be stored together with the world
        // matrix in force at that moment.
        transforms_[int(which)] = matrix;
    }
    bool GetTransform(TTransform which, TMat4& out) const override {
        out = transforms_[int(which)];
        return true;
    }
    void DrawIndexedVertices(int type, TVertexSet* set, const uint16_t* indices,
                             int count) override {
        TMat4 world;
        GetTransform(TTransform::World, world);
        // The cast is valid for sets of kind 0 only, so vertices are read just under that check
        // below. Sets of that kind need at least six vertices here, and the index list must not be
        // empty.
        const auto* lit = static_cast<const TMeshVertex*>(set->GetVertices());
        calls.push_back({type, set->GetKind(), set->GetCount(), count, indices[0], world,
                         set->GetKind() == 0 ? TVec3(lit[5].x, lit[5].y, lit[5].z) : TVec3()});
    }
    struct TCall {
        int type, kind, vertices, indices;
        uint16_t firstIndex;
        TMat4 world;
        TVec3 vertex5;
    };
    // Static because the renderer creates and owns the recorder through the factory. The list
    // therefore outlives each recorder and has to be cleared by hand.
    static inline std::vector<TCall> calls;

private:
    TMat4 transforms_[3];
};

class DrawTest : public MeshTest {
protected:
    void SetUp() override {
        MeshTest::SetUp();
        TRecordingImpl::calls.clear();
        // The factory must be in place before Instance, which builds the renderer around the
        // object it returns.
        TRenderer::SetImplFactory(
            []() -> std::unique_ptr<TRendererImpl> { return std::make_unique<TRecordingImpl>(); });
        renderer_ = TRenderer::Instance();
        ASSERT_TRUE(renderer_->LockAndBeginDraw());
        ASSERT_TRUE(renderer_->Begin3d());
    }
    void TearDown() override {
        // Undoes SetUp in reverse order. The factory is reset after the renderer is gone, so later
        // tests do not get a recorder.
        renderer_->End3d();
        renderer_->EndDraw();
        TRenderer::DestroyInstance();
        TRenderer::SetImplFactory(nullptr);
        MeshTest::TearDown();
    }
    TRenderer* renderer_ = nullptr;
};

// An animation state frozen at a given time, so the pose does not depend on the real clock. It
// counts the Update calls to show how often a model advances its states.
class TClock : public TAnimationState {
public:
    TClock(const std::shared_ptr<TAnimation>& animation, float weight, float time)
        : TAnimationState(animation, weight), time_(time) {}
    void Update() override { ++updates; }
    float GetTime() const override { return time_; }
    int updates = 0;

private:
    float time_;
};

TEST_F(DrawTest, ASkinnedArmDrawsItsPoseUnderItsBones) {
    KsProtoBuf::P3dFile file;
    FillArm(file);
    KsProtoBuf::Mesh cube;
    FillCube(cube, "cube");
    auto cubeMesh = TMeshImpl::CreateFromMessage("arm", cube);
    auto skin = TSkinMesh::CreateFromMessage("arm", file.skins(0));
    auto animation = TSkeletalAnimation::CreateFromMessage("arm", file.skeletal_animations(0));
    KsProtoBuf::Model modelMessage = file.models(0);
    // Calling the mutable accessor is enough to mark the 3D effect as present in the message, with
    // its fields at their defaults.
    modelMessage.mutable_mesh_data(0)->mutable_effect()->mutable_effect3d();
    KsProtoBuf::Model::MeshData* onFore = modelMessage.add_mesh_data();
    onFore->set_mesh("cube");
    onFore->set_node("fore_node");
    onFore->mutable_effect()->mutable_effect3d();
    FillToonInkPart(*modelMessage.add_mesh_data(), "nowhere");  // no such mesh: left out
    // Parts find their meshes by name while the model is built, so the skin and the cube had to be
    // created first. Of the three parts, the arm and the cube remain.
    auto model = TSkinnedModel::CreateFromMessage("arm", modelMessage);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetMeshData().GetCount(), 2);

    // Before any skinning the skinned mesh draws its rest pose.
    renderer_->SetEffect(model->GetMeshData().Front().effect);
    skin->Draw();
    // Pushes the cached draw through to the recorder before its calls are counted.
    renderer_->GetData()->FlushDrawCache();
    ASSERT_EQ(TRecordingImpl::calls.size(), 1u);
    ExpectVec(TRecordingImpl::calls[0].vertex5, 2, 0.2f, 0, "rest");

    TMat4 world;
    // Model world matrices hold their translation in the last row.
    world.m[3][0] = 10;  // the model 10 to the right
    TLhLinkList<std::shared_ptr<TAnimationState>> states;
    auto clock = std::make_shared<TClock>(animation, 1.0f, 2.0f);  // the last key: 90 degrees
    states.PushBack(clock);
    TRecordingImpl::calls.clear();
    model->Draw(model->GetMeshData(), states, world);
    ASSERT_EQ(TRecordingImpl::calls.size(), 2u);
    // Two parts were drawn, yet the state advances once per Draw and not once per part.
    EXPECT_EQ(clock->updates, 1);
    // The forearm's tip (2, 0.2) turned a quarter about the elbow at (1, 0).
    ExpectVec(TRecordingImpl::calls[0].vertex5, 1.2f, -1, 0, "posed");
    EXPECT_EQ(TRecordingImpl::calls[0].world, world);
    // The cube under the forearm: transpose(bone world) x model world.
    const TMat4 expected = model->GetSkeleton()->GetBones()[1].GetWorld().Transposed() * world;
    EXPECT_EQ(TRecordingImpl::calls[1].world, expected);
    EXPECT_EQ(renderer_->WorldMatrix(), TMat4()) << "restored";

    // No parts: nothing drawn, the skeleton still posed from the states.
    TModel::TMeshDataList none;
    TRecordingImpl::calls.clear();
    // With weight 0 the state takes no part, so the pose left by the first Draw must be gone and
    // the bone back at rest.
    clock->SetWeight(0.0f);
    model->Draw(none, states, world);
    EXPECT_TRUE(TRecordingImpl::calls.empty());
    EXPECT_FALSE(model->GetSkeleton()->GetBones()[1].HasPose());
    EXPECT_EQ(clock->updates, 1) << "a state of weight 0 is not updated";

    // A mesh without indices draws nothing.
    auto bare = LitMesh({{0, 0, 0}}, {}, kPrimTriangleList);
    // The mesh has to stop before the draw call, since the recorder reads the first index.
    bare->Draw();
    EXPECT_TRUE(TRecordingImpl::calls.empty());
}

// --- Saving ---

template <class Message, class Object>
void ExpectSavedEqual(const std::shared_ptr<Object>& object, const Message& original) {
    Message saved;
    object->SaveToMessage(&saved);
    EXPECT_EQ(saved.SerializeAsString(), original.SerializeAsString()) << original.GetTypeName();
}

TEST_F(MeshTest, EveryObjectSavedIsBuiltAgainEqual) {
    KsProtoBuf::P3dFile file;
    FillArm(file);
    FillQuad(*file.add_meshes(), "quad");
    FillCamera(*file.add_cameras(), "cam", 4);
    // The toon part refers to the quad added above, which becomes a mesh before the model is
    // built.
    FillToonInkPart(*file.mutable_models(0)->add_mesh_data(), "quad");
    file.mutable_models(0)->mutable_mesh_data(0)->set_node("upper_node");

    // Both meshes must stay ahead of the model, or its parts would not find them and the count of
    // 2 below would fail.
    auto quad = TMeshImpl::CreateFromMessage("a", file.meshes(0));
    auto skin = TSkinMesh::CreateFromMessage("a", file.skins(0));
    ExpectSavedEqual(quad, file.meshes(0));
    ExpectSavedEqual<KsProtoBuf::Camera>(TCameraImpl::CreateFromMessage("a", file.cameras(0)),
                                         file.cameras(0));
    KsProtoBuf::Skin skinSaved;
    // The skin has its own save method for bones and weights, so it cannot go through
    // ExpectSavedEqual, which calls SaveToMessage.
    skin->SaveSkinToMessage(&skinSaved);
    EXPECT_EQ(skinSaved.SerializeAsString(), file.skins(0).SerializeAsString());
    KsProtoBuf::SkeletalAnimation animationSaved;
    TSkeletalAnimation::CreateFromMessage("a", file.skeletal_animations(0))
        ->SaveToMessage(animationSaved);
    EXPECT_EQ(animationSaved.SerializeAsString(), file.skeletal_animations(0).SerializeAsString());

    auto model = TSkinnedModel::CreateFromMessage("a", file.models(0));
    KsProtoBuf::Model modelSaved;
    model->SaveToMessage(&modelSaved);
    // The model is compared through a second build and not by bytes: parts, bone names, effect
    // chain and skeleton must survive the trip.
    auto again = TSkinnedModel::CreateFromMessage("a", modelSaved);
    ASSERT_EQ(again->GetMeshData().GetCount(), 2);
    EXPECT_EQ(again->GetMeshData().Front().boneName, "upper_node");
    EXPECT_TRUE(again->GetMeshData().Back().effect);
    // The toon and ink effects form a chain, so losing the second one in saving would leave
    // GetNext null.
    EXPECT_EQ(again->GetMeshData().Back().effect->GetNext() != nullptr, true);
    const auto& bones = again->GetSkeleton()->GetBones();
    ASSERT_EQ(bones.size(), 2u);
    EXPECT_EQ(bones[1].GetRest(), model->GetSkeleton()->GetBones()[1].GetRest());
    // The hierarchy must come back as well: the second bone hangs from the first, and the first is
    // still a root.
    EXPECT_EQ(bones[1].GetParent(), 0);
    EXPECT_EQ(bones[0].GetParent(), -1);
}

}  // namespace
}  // namespace KS50
