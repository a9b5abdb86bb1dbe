// The model file format as the generated message classes read and write it: byte fixtures both
// ways, what a parse accepts and refuses, and the nesting limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/model3d/message_runtime.h"
#include "core/model3d/proto/p3dfile.pb.h"
#include "core/model3d/proto/vec.pb.h"

namespace KS50 {
namespace {

// "0A 01 6D" -> the three bytes.
std::string Bytes(const std::string& hex) {
    std::istringstream in(hex);
    std::string out;
    // The loop ends when no further number can be read, so an empty string gives no bytes.
    for (unsigned value; in >> std::hex >> value;) {
        out.push_back(char(value));
    }
    return out;
}

template <class Message>
bool Parse(Message& message, const std::string& bytes) {
    return ParseMessage(message, bytes.data(), bytes.size());
}

TEST(MessageFormatTest, Vec3IsFifteenBytesBothWays) {
    // Each key is the field number times 8 plus wire type 5, four raw bytes: 0D is field 1. The
    // floats follow low byte first, so 1.0f, 3F800000, is written 00 00 80 3F.
    const std::string wire = Bytes("0D 00 00 80 3F 15 00 00 00 40 1D 00 00 40 40");
    KsProtoBuf::Vec3 v;
    v.set_x(1);
    v.set_y(2);
    v.set_z(3);
    EXPECT_EQ(v.SerializeAsString(), wire);
    KsProtoBuf::Vec3 read;
    ASSERT_TRUE(Parse(read, wire));
    EXPECT_EQ(read.x(), 1.0f);
    EXPECT_EQ(read.y(), 2.0f);
    EXPECT_EQ(read.z(), 3.0f);
}

TEST(MessageFormatTest, MeshWithPackedIndicesBothWays) {
    // 22 is field 4 with wire type 2: one key and a length of 3 cover all the indices, each a
    // one-byte varint.
    const std::string wire = Bytes("0A 01 6D 22 03 00 01 02");
    KsProtoBuf::Mesh mesh;
    mesh.set_name("m");
    for (uint32_t i : {0u, 1u, 2u}) {
        mesh.add_indices(i);
    }
    EXPECT_EQ(mesh.SerializeAsString(), wire);
    KsProtoBuf::Mesh read;
    ASSERT_TRUE(Parse(read, wire));
    EXPECT_EQ(read.name(), "m");
    EXPECT_EQ(read.vertices_size(), 0);
    ASSERT_EQ(read.indices_size(), 3);
    EXPECT_EQ(read.indices(2), 2u);
}

TEST(MessageFormatTest, RootBoneParentIsTenSignExtendedBytes) {
    // A negative int32 is widened to 64 bits before it is written as a varint. At 7 bits a byte
    // that takes ten bytes: nine FF and a final 01 for the top bit.
    const std::string wire = Bytes("0A 01 62 12 01 6E 18 FF FF FF FF FF FF FF FF FF 01");
    KsProtoBuf::Skeleton_Bone bone;
    bone.set_name("b");
    bone.set_node_id("n");
    bone.set_parent(-1);
    EXPECT_EQ(bone.SerializeAsString(), wire);
    KsProtoBuf::Skeleton_Bone read;
    ASSERT_TRUE(Parse(read, wire));
    EXPECT_EQ(read.parent(), -1);
    EXPECT_EQ(read.GetTypeName(), "KsProtoBuf.Skeleton.Bone");
}

// Whole files: what parses, and what the parse gives.
TEST(MessageFormatTest, FileParseTable) {
    // The first key picks the list in the file: 12 cameras, 1A meshes, 22 skins, 2A models. A
    // parse fails for malformed bytes and also for well-formed ones that leave out a required
    // field, such as a camera's name.
    struct Case {
        const char* what;
        const char* hex;
        bool parses;
    } cases[] = {
        {"zero bytes", "", true},
        {"model without name", "2A 00", true},
        {"camera without name", "12 00", false},
        {"camera with name", "12 03 0A 01 63", true},
        {"skin with name but no mesh", "22 03 0A 01 73", false},
        {"vertex with colour but no position", "1A 09 0A 01 6D 12 04 22 02 08 01", false},
        {"vertex with only a position",
         "1A 16 0A 01 6D 12 11 0A 0F 0D 00 00 80 3F 15 00 00 00 40 "
         "1D 00 00 40 40",
         true},
        {"vec3 missing z", "1A 11 0A 01 6D 12 0C 0A 0A 0D 00 00 80 3F 15 00 00 00 40", false},
        {"bone with field 4", "2A 0F 1A 0D 0A 01 6B 12 08 0A 01 62 12 01 6E 20 05", true},
        {"valid mesh then an end-group key", "1A 03 0A 01 6D 0C", false},
        {"key 0", "1A 03 0A 01 6D 00", false},
        {"length past the end", "1A 09 0A 01 6D", false},
        {"wire type 7", "1F", false},
    };
    for (const Case& c : cases) {
        KsProtoBuf::P3dFile file;
        EXPECT_EQ(Parse(file, Bytes(c.hex)), c.parses) << c.what;
    }
}

TEST(MessageFormatTest, EnumerationsOutsideTheirRangeAreDropped) {
    struct Case {
        const char* what;
        const char* hex;  // one Mesh "m" and one field
        // Key 18 is the vertex type and 28 the primitive type. A number the enumeration does not
        // know leaves the field unset, so the parse still succeeds and the getter returns the
        // default, 1.
        int vertexType;
        int primitiveType;
    } cases[] = {
        {"vertex type 9", "1A 05 0A 01 6D 18 09", 1, 1},
        {"vertex type 3", "1A 05 0A 01 6D 18 03", 3, 1},
        {"primitive type 7", "1A 05 0A 01 6D 28 07", 1, 1},
        {"primitive type 6", "1A 05 0A 01 6D 28 06", 1, 6},
    };
    for (const Case& c : cases) {
        KsProtoBuf::P3dFile file;
        ASSERT_TRUE(Parse(file, Bytes(c.hex))) << c.what;
        ASSERT_EQ(file.meshes_size(), 1) << c.what;
        EXPECT_EQ(int(file.meshes(0).vertex_type()), c.vertexType) << c.what;
        EXPECT_EQ(int(file.meshes(0).primitive_type()), c.primitiveType) << c.what;
    }
}

// The runtime accepts a packed field written one value per key: the indices are kept.
TEST(MessageFormatTest, UnpackedIndicesAreAccepted) {
    KsProtoBuf::Mesh mesh;
    // 20 is field 4 as a single varint, where the packed form has key 22, so two keys add two
    // indices.
    ASSERT_TRUE(Parse(mesh, Bytes("0A 01 6D 20 05 20 07")));
    ASSERT_EQ(mesh.indices_size(), 2);
    EXPECT_EQ(mesh.indices(1), 7u);
}

// A file whose deepest message sits `depth` levels below the root: file, model, part, then an
// effect chain.
std::string FileNestedTo(int depth) {
    KsProtoBuf::P3dFile file;
    KsProtoBuf::Effect* effect = file.add_models()->add_mesh_data()->mutable_effect();
    file.mutable_models(0)->mutable_mesh_data(0)->set_mesh("m");
    // The first effect is already at level 3, so a depth of 5 adds two more, at levels 4 and 5. A
    // depth below 3 still gives level 3.
    for (int level = 3; level < depth; ++level) {
        effect = effect->mutable_next();
    }
    return file.SerializeAsString();
}

TEST(MessageFormatTest, NestingLimitHoldsExactly) {
    KsProtoBuf::P3dFile file;
    EXPECT_TRUE(Parse(file, FileNestedTo(kMessageNestingLimit)));
    // This file differs from the accepted one by a single `next` effect, so the refusal comes from
    // the depth alone.
    EXPECT_FALSE(Parse(file, FileNestedTo(kMessageNestingLimit + 1)));
}

TEST(MessageFormatTest, ParsingClearsWhatTheMessageHeld) {
    KsProtoBuf::P3dFile file;
    ASSERT_TRUE(Parse(file, Bytes("12 03 0A 01 63 12 03 0A 01 64")));
    ASSERT_EQ(file.cameras_size(), 2);
    // Merging would leave three cameras here, "c", "d" and "e"; a single one shows that the parse
    // starts from an empty message.
    ASSERT_TRUE(Parse(file, Bytes("12 03 0A 01 65")));
    ASSERT_EQ(file.cameras_size(), 1);
    EXPECT_EQ(file.cameras(0).name(), "e");
    EXPECT_FALSE(file.cameras(0).has_transform());
}

}  // namespace
}  // namespace KS50
