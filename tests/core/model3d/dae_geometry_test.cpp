// COLLADA documents, their sources, geometry and materials: root checks, units, merged
// vertices, texture coordinates, vertex kinds, registration names, malformed documents failing
// with their lines, and effects from the common profile.
#include <tinyxml.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/model3d/dae_reader.h"
#include "core/model3d/effect_3d.h"
#include "core/model3d/skeleton.h"
#include "core/render/render_states.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/settings/xml_document.h"
#include "tests/core/model3d/dae_fixture.h"

namespace KS50 {
namespace {

using namespace testing_dae;

// Three positions (x = 0, 250, 0) and the two given primitive elements' worth of inputs.
std::string Triangle(const std::string& primitive, const std::string& extraSources = "") {
    // The source id has to be the geometry id plus "-pos", because the "vertices" element that
    // Geometry writes points there. The x of 250 makes a unit scale easy to see, and z is 0
    // throughout, so a computed normal lies along z.
    return "<library_geometries>" +
           Geometry(
               "tri",
               FloatSource("tri-pos", "0 0 0 250 0 0 0 1 0", 3, {"X", "Y", "Z"}) + extraSources,
               primitive) +
           "</library_geometries>";
}

// The count and the index text are written as given and need not agree, which lets tests ask for
// more or fewer values than are present. An empty material leaves the attribute out altogether.
std::string Triangles(const std::string& inputs, int count, const std::string& p,
                      const std::string& material = "") {
    return "<triangles count=\"" + std::to_string(count) + "\"" +
           (material.empty() ? "" : " material=\"" + material + "\"") + ">" + inputs + "<p>" + p +
           "</p></triangles>";
}

// The expected value goes through the same packing as the vertices, so the tests do not depend on
// the order of the channels. Alpha is 0 because the colour source these tests use names only R, G
// and B.
uint32_t PackedNoAlpha(float r, float g, float b) {
    TColor32 packed;
    packed.FromColor(TColor(r, g, b, 0));
    return packed.value;
}

using TDaeDocumentTest = TDaeTest;

TEST_F(TDaeDocumentTest, BrokenDocumentsFailWithTheirLine) {
    // 1001 nodes inside the root pass the limit of 1000 levels. They are all closed again, so that
    // depth is the only thing wrong with this document.
    std::string deep = "<?xml version=\"1.0\"?><COLLADA>";
    for (int i = 0; i < 1001; ++i) {
        deep += "<node>";
    }
    for (int i = 0; i < 1001; ++i) {
        deep += "</node>";
    }
    deep += "</COLLADA>";
    // Each line is searched for as a part of the log. For the cut document only the prefix is
    // given here, since what follows is the parse error's own text and position.
    const struct {
        const char* name;
        std::string text;
        const char* line;
    } cases[] = {
        {"lower.dae", "<?xml version=\"1.0\"?><collada/>",
         "ERROR: Collada File user:lower.dae missing 'COLLADA' element."},
        {"empty.dae", "", "ERROR: Collada File user:empty.dae has no root element."},
        {"cut.dae", "<?xml version=\"1.0\"?>\n<COLLADA>\n<library_geometries><geometry id=",
         "COLLADA file user:cut.dae: document: "},
        {"deep.dae", deep,
         "COLLADA file user:deep.dae: document: elements nested deeper than 1000"},
    };
    for (const auto& c : cases) {
        auto file = Load(c.text, c.name);
        EXPECT_EQ(file->GetLoadState(), kAssetFailed) << c.name;
        EXPECT_TRUE(Logged(c.line)) << c.line << "\n" << LogText();
        // A failed container still hands out its mesh list, empty, so callers can walk it without
        // asking for the load state first.
        EXPECT_TRUE(file->GetMeshes()->IsEmpty());
    }
    // This can only come from cut.dae: two newlines precede its break, while the other three
    // documents have none. The log keeps the lines of earlier loads, so it can be searched after
    // the loop.
    EXPECT_TRUE(Logged("at row 3, column ")) << LogText();
    // LoadFile instead of Load, which would first write the document and so create the file that
    // has to be missing.
    auto missing = LoadFile("user:nowhere.dae");
    EXPECT_EQ(missing->GetLoadState(), kAssetFailed);
    EXPECT_TRUE(Logged("TDaeFile : Can't open user:nowhere.dae"));
    // A document of nothing but its root is read, empty.
    auto bare = Load(Document(""), "bare.dae");
    EXPECT_EQ(bare->GetLoadState(), kAssetLoaded);
    EXPECT_TRUE(bare->GetMeshes()->IsEmpty() && bare->GetModels()->IsEmpty());
}

TEST_F(TDaeDocumentTest, TexturesAreLookedForBesideTheDocument) {
    TiXmlDocument document;
    // The parsed document owns the root element given to the readers, so it has to outlive them.
    // One tree serves the three cases because only the names differ.
    ASSERT_TRUE(ParseString(document, Document("").c_str()));
    // With no folder given, "textures" is put beside the document, or stands alone when the name
    // has no directory. A given folder replaces that rule entirely and loses its trailing slash.
    const struct {
        const char* documentName;
        const char* folder;
        const char* expected;
    } cases[] = {{"models/house", "", "models/textures"},
                 {"house", "", "textures"},
                 {"house", "art/maps/", "art/maps"}};
    for (const auto& c : cases) {
        TDaeReader reader(c.documentName, document.RootElement(), c.folder);
        EXPECT_EQ(std::string(reader.GetTextureFolder().CStr()), c.expected) << c.documentName;
    }
}

TEST_F(TDaeDocumentTest, UnitScalesPositionsAndTheUpAxisIsNotApplied) {
    // The four cases share this body and differ only in the asset element, so a different position
    // can only come from the unit.
    const std::string body = Triangle(Triangles(VertexInput("tri"), 1, "0 1 2"));
    // The second position has x = 250, and 250 * 0.01 = 2.5. A unit that gives a name but no
    // "meter" scales by 1, just as a document without an asset element does; the name "inch" is
    // not turned into a length.
    const struct {
        const char* asset;
        float x;
    } cases[] = {{"<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis>", 2.5f},
                 {"<unit meter=\"0.01\"/><up_axis>Z_UP</up_axis>", 2.5f},
                 {"<unit name=\"inch\"/>", 250.0f},
                 {"", 250.0f}};
    int n = 0;
    for (const auto& c : cases) {
        auto file = Load(Document(body, c.asset), "unit" + std::to_string(n++) + ".dae");
        ASSERT_EQ(file->GetMeshes()->GetCount(), 1) << c.asset;
        // Vertices are numbered in the order the index list first uses them, so with "0 1 2"
        // vertex 1 is the second position.
        const TMeshVertex& v = file->GetMeshes()->Front()->GetMeshVertices()[1];
        EXPECT_FLOAT_EQ(v.x, c.x) << c.asset;
        EXPECT_FLOAT_EQ(v.y, 0.0f);
    }
}

using TDaeGeometryTest = TDaeTest;

TEST_F(TDaeGeometryTest, VerticesAreMergedByTheirIndexKeys) {
    // Two triangles over a shared edge (positions 1 and 2), one normal; then position 0 again
    // with a second normal.
    const std::string normals = FloatSource("tri-n", "0 0 1 0 1 0", 2, {"X", "Y", "Z"});
    const std::string inputs =
        VertexInput("tri") + "<input semantic=\"NORMAL\" source=\"#tri-n\" offset=\"1\"/>";
    // Each corner is a pair of position and normal index. The first triangle gives (0,0), (1,0),
    // (2,0) as vertices 0, 1, 2; the second repeats those pairs backwards and adds nothing; in the
    // third (0,1) is a new pair and becomes vertex 3, followed by the known 1 and 2. Nine corners
    // thus need four vertices.
    auto file = Load(Document(
        Triangle(Triangles(inputs, 3, "0 0 1 0 2 0  2 0 1 0 0 0  0 1 1 0 2 0", "mat"), normals)));
    ASSERT_EQ(file->GetLoadState(), kAssetLoaded);
    auto mesh = file->FindMesh("tri");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetVertexCount(), 4);
    EXPECT_EQ(Indices(*mesh), (std::vector<uint16_t>{0, 1, 2, 2, 1, 0, 3, 1, 2}));
    EXPECT_EQ(mesh->GetPrimitiveType(), kPrimTriangleList);
    EXPECT_FLOAT_EQ(mesh->GetMeshVertices()[3].ny, 1.0f) << "same position, second normal";
    EXPECT_EQ(AssetCast<TMesh>(manager_->FindAsset("tri")), mesh) << "registered by its id";
    // The key is the document's name without its extension, followed by the geometry's id in angle
    // brackets. Both names must lead to the same mesh object, not to two copies.
    EXPECT_EQ(AssetCast<TMesh>(manager_->FindAsset("user:doc<tri>")), mesh) << "and its key";
}

TEST_F(TDaeGeometryTest, InputsChooseTheVertexKindAndItsValues) {
    // Each of these sources holds a single item, so 0 is the only index a corner can use for it.
    const std::string sources =
        FloatSource("tri-n", "0 0 1", 1, {"X", "Y", "Z"}) +
        FloatSource("tri-c", "1 0.5 0.25", 1, {"R", "G", "B"}) +
        FloatSource("tri-uv", "0.25 0.75", 1, {"S", "T"}) +
        // Only the first parameter named: v reads 0, not 1.
        "<source id=\"tri-u\"><float_array id=\"tri-u-array\" count=\"2\">0.5 0.5</float_array>"
        "<technique_common><accessor source=\"#tri-u-array\" count=\"1\" stride=\"2\">"
        "<param name=\"S\" type=\"float\"/><param type=\"float\"/></accessor></technique_common>"
        "</source>";
    // A set of -1 leaves the attribute out, which is a different document from one that says
    // set="0".
    auto input = [](const char* semantic, const char* source, int offset, int set = -1) {
        return std::string("<input semantic=\"") + semantic + "\" source=\"#" + source +
               "\" offset=\"" + std::to_string(offset) + "\"" +
               (set >= 0 ? " set=\"" + std::to_string(set) + "\"" : "") + "/>";
    };
    // A normal or texture coordinates make the vertices lit, even beside colours; colours alone
    // make them coloured. The v values show the flip: 0.75 in the document is read as 1 - 0.75 =
    // 0.25. Where no texture coordinates are given, u and v both stay 0.
    const struct {
        std::string inputs;
        bool lit;
        float u, v;
        uint32_t argb;  // coloured vertices only
    } cases[] = {
        {input("NORMAL", "tri-n", 1) + input("COLOR", "tri-c", 2), true, 0, 0, 0},
        {input("COLOR", "tri-c", 1), false, 0, 0, PackedNoAlpha(1, 0.5f, 0.25f)},
        {input("TEXCOORD", "tri-uv", 1, 0), true, 0.25f, 0.25f, 0},
        {input("TEXCOORD", "tri-uv", 1, 1), true, 0.25f, 0.25f, 0},  // the lowest set present
        {input("TEXCOORD", "tri-u", 1), true, 0.5f, 0.0f, 0},
        // A normal of set 1 is ignored but still takes its index value.
        {input("NORMAL", "tri-n", 1) + input("NORMAL", "tri-c", 2, 1) +
             input("TEXCOORD", "tri-uv", 3),
         true, 0.25f, 0.25f, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inputs);
        // Starts at 1 for the VERTEX input that is put in front when the document is built.
        // Counting the rest from the text keeps the index list in step with the table, as long as
        // a case numbers its offsets from 1 without gaps.
        int inputs = 1;
        for (size_t at = c.inputs.find("<input"); at != std::string::npos;
             at = c.inputs.find("<input", at + 1)) {
            ++inputs;
        }
        // Each corner gets its position index and then a 0 for every further input. With three
        // further inputs the text is "0 0 0 0 1 0 0 0 2 0 0 0 ", four values a corner.
        std::string p;
        for (int corner = 0; corner < 3; ++corner) {
            p += std::to_string(corner);
            for (int i = 1; i < inputs; ++i) {
                p += " 0";
            }
            p += " ";
        }
        auto file =
            Load(Document(Triangle(Triangles(VertexInput("tri") + c.inputs, 1, p), sources)),
                 "kinds" + std::to_string(n++) + ".dae");
        auto mesh = file->FindMesh("tri");
        ASSERT_TRUE(mesh);
        if (c.lit) {
            ASSERT_NE(mesh->GetMeshVertices(), nullptr);
            const TMeshVertex& v = mesh->GetMeshVertices()[0];
            EXPECT_FLOAT_EQ(v.u, c.u);
            EXPECT_FLOAT_EQ(v.v, c.v);
            // The sign is left open because a computed normal depends on the winding; the triangle
            // lies in the plane z = 0, so only its direction along z is certain.
            EXPECT_NEAR(std::fabs(v.nz), 1.0f, 1e-5f) << "given, or computed for the flat triangle";
        } else {
            ASSERT_NE(mesh->GetColorVertices(), nullptr);
            EXPECT_EQ(mesh->GetColorVertices()[0].color.value, c.argb);
        }
    }
}

TEST_F(TDaeGeometryTest, IndexListsAreReadByCountAndAnyWhiteSpace) {
    // In the first case the position is every third value: 0, 1, 2, 1, and then two that are
    // missing and read 0, which gives 0 1 2 1 0 0. The 9s lie past any source but belong to inputs
    // that are not read, so they are never looked up. Elsewhere the expected indices are vertex
    // numbers in order of first use, not positions: "2 1 0" becomes 0 1 2, and the line "0 2"
    // becomes 0 1 with two vertices.
    const struct {
        std::string primitive;
        int primitiveType;
        std::vector<uint16_t> indices;
        int vertices;
    } cases[] = {
        // Three inputs (two of kinds not read), the position last: count 2 takes 18 values,
        // any white space between them, and missing values read 0.
        {"<triangles count=\"2\"><input semantic=\"TEXTANGENT\" offset=\"0\"/>"
         "<input semantic=\"TEXBINORMAL\" offset=\"1\"/>" +
             VertexInput("tri", 2) + "<p>9 9 0\n9\t9 1\r\n9 9 2 9 9 1 9 9</p></triangles>",
         kPrimTriangleList,
         {0, 1, 2, 1, 0, 0},
         3},
        // Values past the count are not read.
        {"<triangles count=\"1\">" + VertexInput("tri") + "<p>2 1 0 7 7 7</p></triangles>",
         kPrimTriangleList,
         {0, 1, 2},
         3},
        // Strips and fans count strips: the first "p" is read whole, never padded.
        {"<tristrips count=\"2\">" + VertexInput("tri") + "<p>0 1 2 1</p><p>2 1 0</p></tristrips>",
         kPrimTriangleStrip,
         {0, 1, 2, 1},
         3},
        {"<trifans count=\"1\">" + VertexInput("tri") + "<p>0 1 2</p></trifans>",
         kPrimTriangleFan,
         {0, 1, 2},
         3},
        {"<lines count=\"1\">" + VertexInput("tri") + "<p>0 2</p></lines>",
         kPrimLineList,
         {0, 1},
         2},
        {"<linestrips count=\"1\">" + VertexInput("tri") + "<p>0 1 2</p></linestrips>",
         kPrimLineStrip,
         {0, 1, 2},
         3},
    };
    // The counter becomes part of the file name, and the log check after the loop looks for
    // lists2.dae, the strip case. Moving cases in the table means changing that name too.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.primitive);
        auto file = Load(Document(Triangle(c.primitive)), "lists" + std::to_string(n++) + ".dae");
        auto mesh = file->FindMesh("tri");
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->GetPrimitiveType(), c.primitiveType);
        EXPECT_EQ(Indices(*mesh), c.indices);
        EXPECT_EQ(mesh->GetVertexCount(), c.vertices);
    }
    EXPECT_TRUE(
        Logged("COLLADA file user:lists2.dae: tristrips of geometry \"tri\": only the "
               "first of its 2 strips is read"));
}

TEST_F(TDaeGeometryTest, UnreadElementsBuildNothingAndAreNamedOnce) {
    // Two of these stand before one readable element, which shows both that the reader goes on
    // past what it skips and that the second polylist adds no second notice.
    const std::string polylist =
        "<polylist count=\"1\">" + VertexInput("tri") + "<vcount>3</vcount><p>0 1 2</p></polylist>";
    auto file =
        Load(Document(Triangle(polylist + polylist + Triangles(VertexInput("tri"), 1, "0 1 2"))));
    EXPECT_EQ(file->GetLoadState(), kAssetLoaded) << "no failure";
    EXPECT_EQ(file->GetMeshes()->GetCount(), 1);
    EXPECT_EQ(CountLogged("holds what is not read: polylist"), 1);
}

TEST_F(TDaeGeometryTest, MeshesRegisterUnderNamesNotYetTaken) {
    // The contents of this mesh do not matter; it is there to hold a name. The array passes into
    // the mesh's ownership, and its length has to be given separately because the pointer does not
    // carry it.
    std::unique_ptr<TMeshVertex[]> one(new TMeshVertex[1]());
    auto taken = std::make_shared<TMeshImpl>("box", std::move(one), 1, std::vector<uint16_t>(),
                                             kPrimTriangleList);
    // Has to come before the load: with "box" still free, the first geometry would take it and the
    // names expected below would no longer apply.
    manager_->RegisterAsset("box", taken, false);
    std::string geometries;
    // Both geometries have the same id, so the second must also get out of the way of the first,
    // not only of the mesh registered above.
    for (int i = 0; i < 2; ++i) {
        geometries +=
            Geometry("box", FloatSource("box-pos", "0 0 0 1 0 0 0 1 0", 3, {"X", "Y", "Z"}),
                     Triangles(VertexInput("box"), 1, "0 1 2"));
    }
    auto file = Load(Document("<library_geometries>" + geometries + "</library_geometries>"));
    const auto meshes = Meshes(*file);
    ASSERT_EQ(meshes.size(), 2u);
    // An underscore is added until the name is free. "box" is held by the mesh above, so the first
    // geometry gets "box_"; the second finds both taken and gets "box__".
    EXPECT_EQ(AssetCast<TMesh>(manager_->FindAsset("box_")), meshes[0]);
    EXPECT_EQ(AssetCast<TMesh>(manager_->FindAsset("box__")), meshes[1]);
    EXPECT_EQ(std::string(meshes[1]->GetName().CStr()), "box") << "its own name stays";
}

TEST_F(TDaeGeometryTest, MalformedGeometryFailsItsElementOnly) {
    // 70000 indices, each naming another position, need more vertices than the 65,536 that 16-bit
    // indices can address. As triangles they are 23333 and a third, hence the count of 23334 in
    // the case below.
    std::string many = "<p>";
    for (int i = 0; i < 70000; ++i) {
        many += std::to_string(i) + " ";
    }
    many += "</p>";
    std::string positions;
    // The positions are all equal on purpose for this case: vertices are merged by their index
    // keys and not by value, so 70000 equal points still count as distinct.
    for (int i = 0; i < 70000; ++i) {
        positions += "0 0 0 ";
    }
    // Placed after the bad geometry in each document, so its mesh can only appear if the reader
    // carries on after the failure.
    const std::string good =
        Geometry("good", FloatSource("good-pos", "0 0 0 1 0 0 0 1 0", 3, {"X", "Y", "Z"}),
                 Triangles(VertexInput("good"), 1, "0 1 2"));
    // Counts are held against what the document really contains. An accessor of 5 items with a
    // stride of 3 needs 15 values and its array has 9; a float_array that claims 4 values but
    // holds 3 fails as well. That is stricter than an index list, where a few missing values read
    // 0. An input offset must be below the number of inputs, so offset 3 with one input is
    // refused.
    const struct {
        std::string geometry;
        const char* line;
    } cases[] = {
        {Geometry("bad", FloatSource("bad-pos", "0 0 0 1 0 0 0 1 0", 3, {"X", "Y", "Z"}),
                  Triangles(VertexInput("bad"), 1, "0 1 7")),
         "triangles of geometry \"bad\": position index 7 past its accessor of 3 items"},
        {Geometry("bad", FloatSource("bad-pos", "0 0 0 1 0 0 0 1 0", 3, {"X", "Y", "Z"}),
                  Triangles(VertexInput("bad"), 900000000, "0 1 2")),
         "triangles of geometry \"bad\": count 900000000 past what the document's "},
        {Geometry("bad",
                  "<source id=\"bad-pos\"><float_array id=\"bad-a\" count=\"900000000\">0 0 0"
                  "</float_array><technique_common><accessor source=\"#bad-a\" count=\"1\" "
                  "stride=\"3\"><param name=\"X\" type=\"float\"/></accessor></technique_common>"
                  "</source>",
                  Triangles(VertexInput("bad"), 1, "0 0 0")),
         "float_array \"bad-a\" of source \"bad-pos\": count 900000000 past its 3 values"},
        {Geometry("bad",
                  "<source id=\"bad-pos\"><float_array id=\"bad-a\" count=\"4\">0 0 0"
                  "</float_array><technique_common><accessor source=\"#bad-a\" count=\"1\" "
                  "stride=\"3\"><param name=\"X\" type=\"float\"/></accessor></technique_common>"
                  "</source>",
                  Triangles(VertexInput("bad"), 1, "0 0 0")),
         "float_array \"bad-a\" of source \"bad-pos\": count 4 past its 3 values"},
        {Geometry("bad", FloatSource("bad-pos", positions, 70000, {"X", "Y", "Z"}),
                  "<triangles count=\"23334\">" + VertexInput("bad") + many + "</triangles>"),
         "triangles of geometry \"bad\": over 65,536 distinct vertices"},
        {Geometry("bad", FloatSource("bad-pos", "0 0 0", 1, {"X", "Y", "Z"}),
                  "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#bad-v\" "
                  "offset=\"3\"/><p>0 0 0</p></triangles>"),
         "triangles of geometry \"bad\": input offset 3 of 1 inputs"},
        {Geometry("bad", FloatSource("bad-pos", "0 0 0 1 0 0 0 1 0", 5, {"X", "Y", "Z"}),
                  Triangles(VertexInput("bad"), 1, "0 1 2")),
         "source \"bad-pos\": accessor of 5 items past its array of 9 values"},
        {"<geometry id=\"bad\"><mesh><source id=\"s\"><technique_common><accessor "
         "source=\"#nowhere\" count=\"1\"/></technique_common></source></mesh></geometry>",
         "source \"s\": accessor names no array \"nowhere\""},
        // A source naming itself reads its own array, never the one before it.
        {Geometry("bad",
                  FloatSource("bad-pos", "0 0 0 1 0 0 0 1 0", 3, {"X", "Y", "Z"}) +
                      "<source id=\"s2\"><technique_common><accessor source=\"#s2\" "
                      "count=\"1\"/></technique_common></source>",
                  Triangles(VertexInput("bad"), 1, "0 1 2")),
         "source \"s2\": accessor names no array \"s2\""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The name is part of the expected log line, which ties each message to its own document
        // although the log grows from case to case.
        const std::string name = "bad" + std::to_string(n++) + ".dae";
        auto file = Load(
            Document("<library_geometries>" + c.geometry + good + "</library_geometries>"), name);
        // One bad geometry marks the whole file as failed, yet what could be read stays in it. A
        // caller that needs a complete document has to check the load state, not whether there are
        // meshes.
        EXPECT_EQ(file->GetLoadState(), kAssetFailed) << c.line;
        // Comparing the full list also shows that the bad geometry left no half-built mesh behind.
        EXPECT_EQ(Names(*file->GetMeshes()), std::vector<std::string>{"good"}) << c.line;
        EXPECT_TRUE(Logged("COLLADA file user:" + name + ": " + c.line)) << c.line << "\n"
                                                                         << LogText();
    }
}

// --- Images, effects and materials ---

std::string Effect(const std::string& id, const std::string& profileBody) {
    // The body goes inside the common profile because that is the one effects are built from; an
    // effect that holds only another profile gives its part no effect at all.
    return "<effect id=\"" + id + "\"><profile_COMMON>" + profileBody +
           "</profile_COMMON></effect>";
}

// A scene instancing the triangle once per material symbol given, each bound to its target.
std::string SceneBinding(const std::vector<std::pair<std::string, std::string>>& bindings) {
    // The instances point at "#tri", so the document must also contain the geometry from Triangle.
    // Each pair makes one node, and the order of the pairs is the order of the model's parts,
    // which EffectOfPart counts on.
    std::string scene = "<library_visual_scenes><visual_scene id=\"s\">";
    int n = 0;
    for (const auto& [symbol, target] : bindings) {
        scene += "<node id=\"n" + std::to_string(n++) +
                 "\"><instance_geometry url=\"#tri\"><bind_material><technique_common>"
                 "<instance_material symbol=\"" +
                 symbol + "\" target=\"#" + target +
                 "\"/></technique_common></bind_material></instance_geometry></node>";
    }
    return scene +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/>"
           "</scene>";
}

// Null is returned for a part without an effect, for an effect of another type and for a part
// number past the end. The model is looked up by "s", the id SceneBinding gives its visual scene.
std::shared_ptr<T3dEffect> EffectOfPart(TContainerFile& file, int part) {
    auto model = file.FindModel("s");
    EXPECT_TRUE(model);
    int i = 0;
    for (const auto& data : model->GetMeshData()) {
        if (i++ == part) {
            return std::dynamic_pointer_cast<T3dEffect>(data.effect);
        }
    }
    return nullptr;
}

using TDaeMaterialTest = TDaeTest;

TEST_F(TDaeMaterialTest, LightingModelsGiveShadeModeAndMaterial) {
    // The first effect holds two lighting models, an empty phong before a filled lambert, so the
    // material values show which one was taken. Materials m1 and m3 name the same effect, m4 names
    // one without a common profile, and m5 names none.
    const std::string effects =
        "<library_effects>" +
        Effect("both",
               "<technique><phong/><lambert><diffuse><color>1 0.5 0</color></diffuse>"
               "<shininess><float>20</float></shininess></lambert></technique>") +
        Effect("flat",
               "<technique><constant><emission><color>0.2 0.4 0.6 1</color></emission>"
               "</constant></technique>") +
        "<effect id=\"other\"><profile_GLSL/></effect></library_effects>"
        "<library_materials><material id=\"m1\"><instance_effect url=\"#both\"/></material>"
        "<material id=\"m2\"><instance_effect url=\"#flat\"/></material>"
        "<material id=\"m3\"><instance_effect url=\"#both\"/></material>"
        "<material id=\"m4\"><instance_effect url=\"#other\"/></material>"
        "<material id=\"m5\"/></library_materials>";
    // Six bindings make parts 0 to 5. The first five replace the primitive's symbol "sym" with a
    // material; the sixth binds a symbol the primitive does not use.
    auto file = Load(Document(
        Triangle(Triangles(VertexInput("tri"), 1, "0 1 2", "sym")) + effects +
        SceneBinding(
            {{"sym", "m1"}, {"sym", "m2"}, {"sym", "m3"}, {"sym", "m4"}, {"sym", "m5"},
             {"nothing", "m1"}})));
    auto both = EffectOfPart(*file, 0);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetShadeMode(), kShadeGouraud) << "lambert is preferred";
    // A colour of three values leaves alpha at 0, as here, while the emission of the other effect
    // gives four and keeps its 1.
    EXPECT_EQ(both->GetMaterial().diffuse, TColor(1, 0.5f, 0, 0));
    EXPECT_EQ(both->GetMaterial().power, 20.0f);
    EXPECT_EQ(both->GetCullMode(), kCullNone);
    auto flat = EffectOfPart(*file, 1);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->GetShadeMode(), kShadeFlat);
    EXPECT_EQ(flat->GetMaterial().emissive, TColor(0.2f, 0.4f, 0.6f, 1));
    // The constant model has no diffuse here, and a colour that is not given stays zero instead of
    // taking a visible default.
    EXPECT_EQ(flat->GetMaterial().diffuse, TColor(0, 0, 0, 0));
    // The pointers are compared, so this is one object: a change made through one part would show
    // in the other.
    EXPECT_EQ(EffectOfPart(*file, 2), both) << "materials of one effect share it";
    EXPECT_EQ(EffectOfPart(*file, 3), nullptr) << "no common profile";
    EXPECT_EQ(EffectOfPart(*file, 4), nullptr) << "a material naming no effect";
    // A symbol no binding names stays the primitive's own, which names no effect.
    EXPECT_EQ(EffectOfPart(*file, 5), nullptr);
}

TEST_F(TDaeMaterialTest, SamplersGiveTextureFilterAndWraps) {
    // A texture is found through a chain: the texture element names a sampler by sid, the sampler
    // names the surface "surf", the surface names the image "img", and the image gives the file.
    // The source is fixed to "surf", so an effect using this sampler also needs the surface
    // parameter below.
    auto sampler = [](const std::string& sid, const std::string& body) {
        return "<newparam sid=\"" + sid + "\"><sampler2D><source>surf</source>" + body +
               "</sampler2D></newparam>";
    };
    auto textured = [](const std::string& samplerSid) {
        return "<technique><blinn><diffuse><texture texture=\"" + samplerSid +
               "\"/></diffuse></blinn></technique>";
    };
    const std::string surface =
        "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface>"
        "</newparam>";
    // A filter name is judged by how it begins, in either case: the LINEAR forms give 1 and the
    // NEAREST form gives 0, whatever mipmap part follows. A wrap that is not given repeats, while
    // BORDER and NONE both become clamp.
    const struct {
        std::string samplerBody;
        int filter, wrapU, wrapV;
    } cases[] = {
        {"<magfilter>LINEAR_MIPMAP_LINEAR</magfilter><wrap_s>MIRROR</wrap_s>", 1, kWrapMirror,
         kWrapRepeat},
        {"<magfilter>linear</magfilter><wrap_s>CLAMP</wrap_s><wrap_t>BORDER</wrap_t>", 1,
         kWrapClamp, kWrapClamp},
        {"<magfilter>NEAREST_MIPMAP_NEAREST</magfilter><wrap_t>NONE</wrap_t>", 0, kWrapRepeat,
         kWrapClamp},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samplerBody);
        // The second case names a bare file and the others a full path with backslashes, yet each
        // must find the same texture, because only the file name is kept. The counter still holds
        // the case's own number here, as it moves on only in the load below. The effect "lost"
        // asks for a sampler no parameter defines, so its chain breaks at the first link.
        const std::string effects =
            "<library_images><image id=\"img\"><init_from>" +
            std::string(n == 1 ? "wood.png" : "C:\\art\\wood.png") +
            "</init_from></image>"
            "</library_images><library_effects>" +
            Effect("fx", surface + sampler("smp", c.samplerBody) + textured("smp")) +
            Effect("lost", textured("nothing")) +
            "</library_effects><library_materials><material id=\"m\"><instance_effect "
            "url=\"#fx\"/></material><material id=\"l\"><instance_effect url=\"#lost\"/>"
            "</material></library_materials>";
        // The document is written into "models", which makes "user:models/textures" the folder its
        // pictures are looked for in.
        auto file = Load(Document(Triangle(Triangles(VertexInput("tri"), 1, "0 1 2", "sym")) +
                                  effects + SceneBinding({{"sym", "m"}, {"sym", "l"}})),
                         "models/tex" + std::to_string(n++) + ".dae");
        auto effect = EffectOfPart(*file, 0);
        ASSERT_TRUE(effect);
        // Asserted before the comparison, because two null pointers would also be equal and let a
        // missing texture pass.
        ASSERT_TRUE(effect->GetTexture());
        EXPECT_EQ(AssetCastToTexture(manager_->FindAsset("user:models/textures/wood.png")),
                  effect->GetTexture())
            << "by the folder beside the document and the file name";
        // A diffuse given by a texture has no colour of its own in the document, and the material
        // then reads full white.
        EXPECT_EQ(effect->GetMaterial().diffuse, TColor(1, 1, 1, 1));
        EXPECT_EQ(effect->GetTextureFilter(), c.filter);
        EXPECT_EQ(effect->GetWrapU(), c.wrapU);
        EXPECT_EQ(effect->GetWrapV(), c.wrapV);
        auto lost = EffectOfPart(*file, 1);
        // A texture that cannot be resolved costs the effect only its texture. The sampler states
        // then stay at -1, meaning not set, which is distinct from the 0 that a NEAREST filter
        // gives.
        ASSERT_TRUE(lost);
        EXPECT_FALSE(lost->GetTexture());
        EXPECT_EQ(lost->GetTextureFilter(), -1);
        EXPECT_EQ(lost->GetWrapU(), -1);
    }
}

}  // namespace
}  // namespace KS50
