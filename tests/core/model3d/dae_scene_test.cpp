// COLLADA skin controllers, animations and visual scenes: influences sorted and normalised,
// bind matrices at a unit, matrix channels taken apart into keys, skeleton roots, bones from
// nodes and the parts of models.
#include <cmath>
#include <string>
#include <vector>

#include "core/model3d/effect_3d.h"
#include "core/model3d/message_conversions.h"
#include "core/model3d/proto/skin.pb.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "tests/core/model3d/dae_fixture.h"

namespace KS50 {
namespace {

using namespace testing_dae;

// Builds small COLLADA documents as text, loads each through the fixture and checks the meshes,
// animations and models that come out. A skin test joins three pieces: the triangle "g", a
// controller "c" that refers to it, and a visual scene whose nodes instance the controller, so the
// ids written in these strings have to agree. Animation tests need only a library of channels. The
// names passed to Load keep a test's documents apart, and the log checks rely on them. Matrices
// are written row by row, so a translation sits in the fourth, eighth and twelfth numbers.
const char kIdentity[] = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";

// A triangle geometry "g" (positions 0, 1, 2).
std::string TriangleGeometry() {
    // Three positions and one triangle that names them in order. A controller over this geometry
    // needs three influence lists, one per position.
    return "<library_geometries>" +
           Geometry("g", FloatSource("g-pos", "0 0 0 1 0 0 0 1 0", 3, {"X", "Y", "Z"}),
                    "<triangles count=\"1\" material=\"sym\">" + VertexInput("g") +
                        "<p>0 1 2</p></triangles>") +
           "</library_geometries>";
}

// The defaults make a controller that loads. Joints and matrices are separate numbers so that a
// test can make them disagree.
struct TSkinOptions {
    // The outer index is the position in "g". An inner list may be empty, which writes a 0 into
    // vcount and nothing into v.
    std::vector<std::vector<std::pair<float, int>>> influences;  // per position: weight, joint
    int joints = 5;
    int matrices = 5;
    std::string inverseBind;  // one matrix for all; identity when empty
    std::string bindShape = kIdentity;
    bool weightFirst = false;
};

// Controller "c" over "g" with joints j0.. and the influences given.
std::string Controller(const TSkinOptions& options) {
    // The names j0, j1 and so on match the node ids and sids in SkinnedScene, which has nodes for
    // five of them.
    std::string names;
    for (int j = 0; j < options.joints; ++j) {
        names += "j" + std::to_string(j) + " ";
    }
    std::string matrices;
    for (int m = 0; m < options.matrices; ++m) {
        matrices += (options.inverseBind.empty() ? kIdentity : options.inverseBind) + " ";
    }
    std::string weights, vcount, v;
    // Numbers the weights across all positions, so each influence has its own entry even when
    // values repeat. A first position of {0.2, 3}, {0.5, 1} gives the weights "0.200000 0.500000"
    // and the pairs "3 0 1 1": joint 3 with weight 0, joint 1 with weight 1.
    int w = 0;
    for (const auto& position : options.influences) {
        vcount += std::to_string(position.size()) + " ";
        for (const auto& [weight, joint] : position) {
            weights += std::to_string(weight) + " ";
            const std::string j = std::to_string(joint), k = std::to_string(w++);
            // The pair is swapped here and the two inputs are swapped further down. Both must
            // follow the same flag, or joint numbers would be read as weight numbers.
            v += options.weightFirst ? k + " " + j + " " : j + " " + k + " ";
        }
    }
    const std::string jointInput = "<input semantic=\"JOINT\" source=\"#c-joints\"/>";
    const std::string weightInput = "<input semantic=\"WEIGHT\" source=\"#c-weights\"/>";
    // Each count is computed from the same options as the text it describes, with 16 floats to a
    // matrix. The joint count and the matrix count stay independent of each other.
    return "<library_controllers><controller id=\"c\"><skin source=\"#g\"><bind_shape_matrix>" +
           options.bindShape +
           "</bind_shape_matrix><source id=\"c-joints\"><Name_array id=\"c-joints-a\" count=\"" +
           std::to_string(options.joints) + "\">" + names +
           "</Name_array><technique_common><accessor source=\"#c-joints-a\" count=\"" +
           std::to_string(options.joints) +
           "\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>"
           "<source id=\"c-binds\"><float_array id=\"c-binds-a\" count=\"" +
           std::to_string(16 * options.matrices) + "\">" + matrices +
           "</float_array><technique_common><accessor source=\"#c-binds-a\" count=\"" +
           std::to_string(options.matrices) +
           "\" stride=\"16\"><param name=\"M\" type=\"float4x4\"/></accessor></technique_common>"
           "</source>" +
           FloatSource("c-weights", weights.empty() ? "1" : weights, w == 0 ? 1 : w, {"W"}) +
           "<joints><input semantic=\"JOINT\" source=\"#c-joints\"/><input "
           "semantic=\"INV_BIND_MATRIX\" source=\"#c-binds\"/></joints><vertex_weights count=\"" +
           std::to_string(options.influences.size()) + "\">" +
           (options.weightFirst ? weightInput + jointInput : jointInput + weightInput) +
           "<vcount>" + vcount + "</vcount><v>" + v +
           "</v></vertex_weights></skin></controller></library_controllers>";
}

// Joint nodes j0 > j1 > ... under one root, and `instances` nodes instancing the controller.
std::string SkinnedScene(int instances = 1) {
    // j2, j3 and j4 are siblings below j1, not a longer chain.
    std::string scene =
        "<library_visual_scenes><visual_scene id=\"s\">"
        "<node id=\"j0\" sid=\"j0\"><node id=\"j1\" sid=\"j1\">"
        "<node id=\"j2\" sid=\"j2\"/><node id=\"j3\" sid=\"j3\"/>"
        "<node id=\"j4\" sid=\"j4\"/></node></node>";
    // Every instance refers to the same controller and the same skeleton root. Only the node id
    // differs, and it later shows up as the bone name of the part.
    for (int i = 0; i < instances; ++i) {
        scene += "<node id=\"body" + std::to_string(i) +
                 "\"><instance_controller url=\"#c\"><skeleton>#j0</skeleton>"
                 "</instance_controller></node>";
    }
    return scene +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/>"
           "</scene>";
}

// Gives the first skin among the file's meshes. Null is a result the tests use too: it shows that
// a controller was rejected.
std::shared_ptr<TSkinMesh> SkinOf(TContainerFile& file) {
    for (const auto& mesh : *file.GetMeshes()) {
        if (auto skin = AssetCast<TSkinMesh>(mesh)) {
            return skin;
        }
    }
    return nullptr;
}

using TDaeSkinTest = TDaeTest;

// Each case describes position 0 only. Sorting comes before the cut and normalising after it: with
// weights 0.4, 0.3 and three of 0.1, joint 2 loses the tie for the last places, and the four that
// stay are divided by their sum of 0.9, not by 1.
TEST_F(TDaeSkinTest, InfluencesAreSortedCutToFourAndNormalised) {
    const struct {
        std::vector<std::pair<float, int>> influences;
        std::vector<uint32_t> joints;
        std::vector<float> weights;
    } cases[] = {
        {{{0.2f, 3}, {0.5f, 1}, {0.3f, 2}}, {1, 2, 3}, {0.5f, 0.3f, 0.2f}},
        {{{0.4f, 0}, {0.3f, 1}, {0.1f, 2}, {0.1f, 3}, {0.1f, 4}},
         {0, 1, 4, 3},
         {0.4f / 0.9f, 0.3f / 0.9f, 0.1f / 0.9f, 0.1f / 0.9f}},
        {{{1, 0}, {1, 1}}, {1, 0}, {0.5f, 0.5f}},             // equal weights: larger joint first
        {{{0.6f, -1}, {0.4f, 2}}, {65535, 2}, {0.6f, 0.4f}},  // -1 binds to no joint
        {{}, {65535}, {1}},                                   // no influence: the default record
        {{{0, 1}, {0, 2}}, {65535}, {1}},                     // weights summing to 0: the default
        {{{0.5f, 9}, {0.5f, 2}}, {2}, {1}},                   // a joint past the names is dropped
    };
    // Runs on through both input orders, so the seven cases make the files skin0 to skin13 and no
    // name repeats.
    int n = 0;
    for (const bool weightFirst : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(n);
            TSkinOptions options;
            // The other two positions lie wholly on joint 0. They fill up the three records and
            // add no log lines of their own.
            options.influences = {c.influences, {{1, 0}}, {{1, 0}}};
            options.weightFirst = weightFirst;
            auto file = Load(Document(TriangleGeometry() + Controller(options) + SkinnedScene()),
                             "skin" + std::to_string(n++) + ".dae");
            auto skin = SkinOf(*file);
            ASSERT_TRUE(skin);
            // The influences are read back through the saved message, whose records follow the
            // positions.
            KsProtoBuf::Skin saved;
            skin->SaveSkinToMessage(&saved);
            ASSERT_EQ(saved.skin_data_size(), 3);
            const auto& first = saved.skin_data(0);
            // Joint numbers must match exactly and in order. The weights below get a tolerance,
            // since they went through decimal text and a division.
            EXPECT_EQ(
                std::vector<uint32_t>(first.bone_indices().begin(), first.bone_indices().end()),
                c.joints);
            // Stops the test on a wrong count, because the loop indexes the message by the
            // expected size.
            ASSERT_EQ(first.weights_size(), int(c.weights.size()));
            for (size_t i = 0; i < c.weights.size(); ++i) {
                EXPECT_NEAR(first.weights(int(i)), c.weights[i], 1e-5f);
            }
        }
    }
    // skin6 is the last case in joint-first order: joint 9 is past the five names, so one
    // influence is dropped. The remaining 0.5 becomes 1.
    EXPECT_TRUE(
        Logged("COLLADA file user:skin6.dae: skin of controller \"c\": 1 influences "
               "naming no joint or weight dropped"));
}

TEST_F(TDaeSkinTest, BindMatricesTakeTheUnitAndTheBindShape) {
    TSkinOptions options;
    options.influences = {{{1, 0}}, {{1, 0}}, {{1, 0}}};
    // The influences name joint 0 alone, so one joint and one matrix are enough, and the result is
    // found at index 0.
    options.joints = options.matrices = 1;
    options.inverseBind = "1 0 0 0 0 1 0 -200 0 0 1 0 0 0 0 1";
    options.bindShape = "1 0 0 0 0 1 0 0 0 0 1 100 0 0 0 1";
    auto file = Load(Document(TriangleGeometry() + Controller(options) + SkinnedScene(),
                              "<unit meter=\"0.01\"/>"));
    auto skin = SkinOf(*file);
    ASSERT_TRUE(skin);
    // The bind pose's translation (0, 200, 0) scaled to (0, 2, 0), then the bind shape's
    // (0, 0, 100) scaled to (0, 0, 1).
    const TMat4& m = skin->GetBoneMatrices()[0].inverseBind;
    // Neither matrix turns or scales anything, so the product's last column is the sum of both
    // translations, (0, -200, 100), times 0.01. The y value stays negative because the stored
    // matrix is the inverse of the bind pose.
    EXPECT_NEAR(m.m[0][3], 0.0f, 1e-5f);
    EXPECT_NEAR(m.m[1][3], -2.0f, 1e-5f);
    EXPECT_NEAR(m.m[2][3], 1.0f, 1e-5f);
    EXPECT_EQ(std::string(skin->GetName().CStr()), "c");
    // The skin refers to the very mesh object the file lists as "g", not to a copy.
    EXPECT_EQ(skin->GetInnerMesh(), file->FindMesh("g"));
}

// Two nodes instance one controller here. The mesh list must hold "c" once, while the model gets
// one part for each node.
TEST_F(TDaeSkinTest, AControllerIsReadOnceAndCheckedWhole) {
    TSkinOptions options;
    options.influences = {{{1, 0}}, {{1, 0}}, {{1, 0}}};
    auto twice = Load(Document(TriangleGeometry() + Controller(options) + SkinnedScene(2)));
    EXPECT_EQ(Names(*twice->GetMeshes()), (std::vector<std::string>{"g", "c"}));
    auto model = twice->FindModel("s");
    ASSERT_TRUE(model);
    ASSERT_EQ(model->GetMeshData().GetCount(), 2);
    // Compares the pointers: both parts share one skin mesh and differ in the node they hang from.
    EXPECT_EQ(model->GetMeshData().Front().mesh, model->GetMeshData().Back().mesh);
    EXPECT_EQ(std::string(model->GetMeshData().Back().boneName.CStr()), "body1");

    // Five joint names against four matrices. The whole skin is refused; the first four pairs are
    // not used on their own.
    options.matrices = 4;
    auto unequal =
        Load(Document(TriangleGeometry() + Controller(options) + SkinnedScene()), "b.dae");
    EXPECT_FALSE(SkinOf(*unequal));
    EXPECT_TRUE(
        Logged("COLLADA file user:b.dae: skin of controller \"c\": joint names and "
               "inverse bind matrices differ in number"));
}

// --- Animations ---

// A channel of `keys` matrices over times 0 .. last, targeting `target`.
std::string Channel(const std::string& id, const std::string& target, int keys, float last,
                    const std::string& matrix, bool namedOutput = true) {
    // Times are spread evenly from 0 to the last one: three keys ending at 2 give 0, 1 and 2. A
    // single key takes the last time itself, which also avoids dividing by zero. Every key repeats
    // the same matrix.
    std::string times, matrices;
    for (int k = 0; k < keys; ++k) {
        times += std::to_string(keys > 1 ? last * float(k) / float(keys - 1) : last) + " ";
        matrices += matrix + " ";
    }
    return "<animation id=\"" + id + "\">" + FloatSource(id + "-t", times, keys, {"TIME"}) +
           "<source id=\"" + id + "-m\"><float_array id=\"" + id + "-m-a\" count=\"" +
           std::to_string(16 * keys) + "\">" + matrices +
           "</float_array><technique_common><accessor source=\"#" + id + "-m-a\" count=\"" +
           std::to_string(keys) + "\" stride=\"16\">" +
           (namedOutput ? "<param name=\"TRANSFORM\" type=\"float4x4\"/>" : "") +
           "</accessor></technique_common></source><sampler id=\"" + id +
           "-s\"><input semantic=\"INPUT\" source=\"#" + id +
           "-t\"/><input semantic=\"OUTPUT\" source=\"#" + id +
           "-m\"/></sampler><channel source=\"#" + id + "-s\" target=\"" + target +
           "\"/></animation>";
}

// Null covers two cases, a file without animations and a first animation of another class, so
// callers check it before use.
std::shared_ptr<TSkeletalAnimation> FirstAnimation(TContainerFile& file) {
    return file.GetAnimations()->IsEmpty()
               ? nullptr
               : std::dynamic_pointer_cast<TSkeletalAnimation>(file.GetAnimations()->Front());
}

using TDaeAnimationTest = TDaeTest;

// Only "a" and "b" target a whole matrix of a node. "c" picks a single element, "d" targets a
// translate, "e" has an output without a param and "f" sits inside another animation. The four
// that must be skipped end at 9 seconds, so if one of them were read, the duration would show it.
TEST_F(TDaeAnimationTest, WholeMatrixChannelsAreReadAndOthersSkipped) {
    const std::string library =
        "<library_animations>" + Channel("a", "hip/transform", 2, 1.5f, kIdentity) +
        Channel("b", "knee/matrix", 3, 2.0f, kIdentity) +
        Channel("c", "toe/transform(0)(1)", 2, 9.0f, kIdentity) +
        Channel("d", "heel/translate", 2, 9.0f, kIdentity) +
        Channel("e", "ankle/transform", 2, 9.0f, kIdentity, false) + "<animation id=\"outer\">" +
        Channel("f", "nested/transform", 2, 9.0f, kIdentity) + "</animation></library_animations>";
    auto file =
        Load(Document(library + "<library_animations>" +
                      Channel("g", "hip/transform", 2, 1.0f, kIdentity) + "</library_animations>"));
    // The skipped channels are reported in the log but do not make the load fail.
    EXPECT_EQ(file->GetLoadState(), kAssetLoaded);
    ASSERT_EQ(file->GetAnimations()->GetCount(), 2) << "one per library";
    // Looking up "animation" gives the one from the first library.
    EXPECT_EQ(file->FindAnimation("animation"), file->GetAnimations()->Front());
    auto animation = FirstAnimation(*file);
    ASSERT_TRUE(animation);
    std::vector<std::string> names;
    for (const auto& channel : animation->GetChannels()) {
        names.push_back(channel.name.CStr());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"hip", "knee"}));
    EXPECT_EQ(animation->GetChannels()[1].rotations.size(), 3u);
    // "hip" ends at 1.5 and "knee" at 2, and the larger counts.
    EXPECT_FLOAT_EQ(animation->GetDuration(), 2.0f) << "the latest last time";
    EXPECT_TRUE(
        Logged("COLLADA file user:doc.dae: channel \"ankle/transform\": 0 matrices for "
               "2 keys"));
    EXPECT_TRUE(Logged("holds what is not read: nested animation"));
}

TEST_F(TDaeAnimationTest, KeysAreTakenApartIntoRotationTranslationAndScale) {
    // A quarter turn about z, then scales (2, 3, 4) along the turned axes, at (0, 100, 0).
    const std::string matrix = "0 -3 0 0  2 0 0 100  0 0 4 0  0 0 0 1";
    auto file =
        Load(Document("<library_animations>" + Channel("a", "hip/transform", 1, 0.0f, matrix) +
                          "</library_animations>",
                      "<unit meter=\"0.01\"/>"));
    auto animation = FirstAnimation(*file);
    ASSERT_TRUE(animation);
    const TAnimationChannel& channel = animation->GetChannels()[0];
    // The scales are not touched by the unit; only the translation is, 100 becoming 1.
    EXPECT_NEAR(channel.scales[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR(channel.scales[0].y, 3.0f, 1e-5f);
    EXPECT_NEAR(channel.scales[0].z, 4.0f, 1e-5f);
    EXPECT_NEAR(channel.translations[0].y, 1.0f, 1e-6f) << "times the unit";
    const TVec4 expected = MatrixToQuat(TMat4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    const TVec4& q = channel.rotations[0];
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1.
    // Its absolute value is compared.
    EXPECT_NEAR(
        std::fabs(q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w), 1.0f,
        1e-5f);
}

// --- Visual scenes ---

using TDaeSceneTest = TDaeTest;

TEST_F(TDaeSceneTest, TheSkeletonRootIsTheDeepestCommonAncestor) {
    TSkinOptions options;
    options.influences = {{{1, 0}}, {{1, 0}}, {{1, 0}}};
    // The path to "hip" is root, spine, hip, and the path to "head" is root, spine, neck, head.
    // They part after "spine", which is deeper than "root". "prop" stands beside "root", so it
    // shares no node with "hip".
    const struct {
        std::string skeletons;
        const char* root;
    } cases[] = {
        {"<skeleton>#hip</skeleton><skeleton>#head</skeleton>", "spine"},
        {"<skeleton>#hip</skeleton><skeleton>#prop</skeleton>", "hip"},  // apart: first stays
    };
    int n = 0;
    for (const auto& c : cases) {
        // The controller's joints j0 to j4 name no node of this scene. The bones that are checked
        // therefore come from the node tree below the root, not from the joint list.
        const std::string scene =
            "<library_visual_scenes><visual_scene id=\"s\"><node id=\"root\"><node id=\"spine\" "
            "sid=\"Spine\"><matrix>1 0 0 0 0 1 0 250 0 0 1 0 0 0 0 1</matrix><node id=\"hip\"/>"
            "<node id=\"neck\"><translate>0 1 0</translate><node id=\"head\"/></node><node>"
            "<node id=\"hidden\"/></node></node></node><node id=\"prop\"/><node id=\"body\">"
            "<instance_controller url=\"#c\">" +
            c.skeletons +
            "</instance_controller></node></visual_scene></library_visual_scenes>"
            "<scene><instance_visual_scene url=\"#s\"/></scene>"
            "<scene><instance_visual_scene url=\"#s\"/></scene>";
        auto file = Load(
            Document(TriangleGeometry() + Controller(options) + scene, "<unit meter=\"0.01\"/>"),
            "root" + std::to_string(n++) + ".dae");
        // Two scene elements refer to one visual scene, and each gives its own model under the
        // same name.
        EXPECT_EQ(Names(*file->GetModels()), (std::vector<std::string>{"s", "s"}));
        for (const auto& model : *file->GetModels()) {
            auto skinned = AssetCast<TSkinnedModel>(model);
            ASSERT_TRUE(skinned && skinned->GetSkeleton()) << c.root;
            const auto& bones = skinned->GetSkeleton()->GetBones();
            EXPECT_EQ(std::string(bones[0].GetNodeId().CStr()), c.root);
        }
    }
    // Asks again for the first case's document by its name, to look at the bones below "spine".
    auto skinned = AssetCast<TSkinnedModel>(LoadFile("user:root0.dae")->GetModels()->Front());
    const auto& bones = skinned->GetSkeleton()->GetBones();
    // spine, hip, neck, head: the node without id and its subtree make no bone.
    ASSERT_EQ(bones.size(), 4u);
    // A bone takes its name from the sid, while the node id stays "spine". A node without a sid
    // gets the fixed name instead.
    EXPECT_EQ(std::string(bones[0].GetName().CStr()), "Spine");
    EXPECT_EQ(std::string(bones[1].GetName().CStr()), "NOT_A_BONE");
    EXPECT_NEAR(bones[0].GetRest().m[1][3], 2.5f, 1e-6f) << "its matrix, times the unit";
    EXPECT_EQ(bones[2].GetRest(), TMat4()) << "translate is not read";
    // Bones are listed with parents before children: spine 0, hip 1, neck 2, head 3. The parent is
    // an index into this list, so 2 is "neck".
    EXPECT_EQ(bones[3].GetParent(), 2);
    EXPECT_EQ(std::string(skinned->GetSkeleton()->GetName().CStr()), "Spine");
}

// The geometry has two groups of triangles, so each instance that resolves adds two parts to its
// node. The instance of "#nothing" adds none and leaves its neighbour in place.
TEST_F(TDaeSceneTest, InstancesBecomePartsOfTheirNodes) {
    const std::string geometries =
        "<library_geometries>" +
        Geometry("g", FloatSource("g-pos", "0 0 0 1 0 0 0 1 0", 3, {"X", "Y", "Z"}),
                 "<triangles count=\"1\" material=\"red\">" + VertexInput("g") +
                     "<p>0 1 2</p></triangles><triangles count=\"1\" material=\"blue\">" +
                     VertexInput("g") + "<p>2 1 0</p></triangles>") +
        "</library_geometries>";
    const std::string scene =
        "<library_visual_scenes><visual_scene id=\"s\"><node id=\"a\"><instance_geometry "
        "url=\"#g\"/></node><node id=\"b\"><instance_geometry url=\"#g\"/><instance_geometry "
        "url=\"#nothing\"/></node><node id=\"c\"><instance_controller url=\"#g\"/></node>"
        "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/>"
        "</scene><scene><instance_visual_scene url=\"#none\"/></scene>";
    auto file = Load(Document(geometries + scene));
    // The second scene element names a visual scene that does not exist and adds no model.
    ASSERT_EQ(file->GetModels()->GetCount(), 1);
    auto model = AssetCast<TSkinnedModel>(file->GetModels()->Front());
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->GetSkeleton()) << "no controller, no skeleton";
    std::vector<std::string> nodes;
    for (const auto& part : model->GetMeshData()) {
        // Parts keep the order of the nodes, and "b" has two parts rather than four.
        nodes.push_back(part.boneName.CStr());
        EXPECT_FALSE(part.effect) << "unbound symbols name no material";
    }
    // A controller instanced without any skeleton is looked up among the geometries.
    EXPECT_EQ(nodes, (std::vector<std::string>{"a", "a", "b", "b", "c", "c"}));
    // The registered name is the file name without its extension, followed by the scene id in
    // angle brackets.
    EXPECT_EQ(AssetCast<TModel>(manager_->FindAsset("user:doc<s>")), model) << "registered";
}

}  // namespace
}  // namespace KS50
