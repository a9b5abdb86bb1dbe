// COLLADA geometry: each primitive element of a mesh becomes one engine mesh whose vertices
// are merged by their (position, normal or colour, texture coordinate) indices.
#include <cstring>
#include <limits>
#include <unordered_map>

#include "core/model3d/dae_reader.h"
#include "core/model3d/dae_xml.h"
#include "core/model3d/mesh.h"
#include "core/render/color.h"
#include "core/render/renderer.h"

namespace KS50 {

using namespace dae;

namespace {

// Marks an index that has no input.
constexpr int kNoInput = std::numeric_limits<int32_t>::min();
// 16-bit indices address this many vertices.
constexpr size_t kMaxVertices = 65536;

// The indices of one corner that decide whether two corners are the same vertex. `second` is a
// normal or a colour index. A part without an input holds kNoInput in every corner of the
// primitive, so it separates nothing.
struct TVertexKey {
    int position, second, texcoord;
    bool operator==(const TVertexKey& o) const {
        return position == o.position && second == o.second && texcoord == o.texcoord;
    }
};

// Each part is mixed in with its own constant, so swapping two indices changes the hash. The casts
// to uint32_t keep negative values such as kNoInput from being sign-extended. Equal hashes do no
// harm, as operator== decides.
struct TVertexKeyHash {
    size_t operator()(const TVertexKey& k) const {
        uint64_t h = uint32_t(k.position) * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(uint32_t(k.second)) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
        h ^= (uint64_t(uint32_t(k.texcoord)) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2));
        return size_t(h ^ (h >> 29));
    }
};

// Pairs an element name with the primitive type its meshes are built with.
struct TPrimitiveKind {
    const char* element;
    int primitiveType;
};

// In the order they are read; polylist and polygons are not read.
constexpr TPrimitiveKind kPrimitiveKinds[] = {{"triangles", kPrimTriangleList},
                                              {"trifans", kPrimTriangleFan},
                                              {"tristrips", kPrimTriangleStrip},
                                              {"lines", kPrimLineList},
                                              {"linestrips", kPrimLineStrip}};

}  // namespace

// Unlike the animations, geometries come from a single library element. A mesh that fails makes
// the result false, but the ones after it are still read. Content that is merely noted as unread
// leaves the result alone.
bool TDaeReader::ReadGeometries() {
    const TiXmlElement* library = Child(root_, "library_geometries");
    bool ok = true;
    for (const TiXmlElement* geometry : Children(library, "geometry")) {
        const std::string id = Attr(geometry, "id");
        for (const TiXmlElement* mesh : Children(geometry, "mesh")) {
            ok = ReadMesh(mesh, id) && ok;
        }
        if (Child(geometry, "convex_mesh") != nullptr) {
            NoteUnread("convex_mesh");
        }
        if (Child(geometry, "spline") != nullptr) {
            NoteUnread("spline");
        }
    }
    return ok;
}

// Reads the sources, finds the positions, then builds one engine mesh per primitive element. A
// failed primitive does not stop the next one.
bool TDaeReader::ReadMesh(const TiXmlElement* mesh, const std::string& geometryId) {
    bool ok = true;
    for (const TiXmlElement* source : Children(mesh, "source")) {
        ok = ReadArray(source) && ok;
    }
    // A primitive's VERTEX input leads to a "vertices" element, whose POSITION input leads to the
    // source. That reference is not followed per primitive: the last POSITION found here serves
    // all primitives of the mesh.
    const TDaeAccessor* positions = nullptr;
    for (const TiXmlElement* vertices : Children(mesh, "vertices")) {
        for (const TiXmlElement* input : Children(vertices, "input")) {
            if (std::strcmp(Attr(input, "semantic"), "POSITION") == 0) {
                positions = FloatAccessorOf(input);
            }
        }
    }
    // Noted before the early return below, so they are reported even when a source failed.
    for (const char* unread : {"polylist", "polygons"}) {
        if (Child(mesh, unread) != nullptr) {
            NoteUnread(unread);
        }
    }
    if (!ok) {
        return false;  // its sources failed: its primitives would read what is not there
    }
    // Meshes are built in the order of the table, not of the document: "lines" written before
    // "triangles" still come after them in the mesh list and in the geometry's parts.
    for (const TPrimitiveKind& kind : kPrimitiveKinds) {
        for (const TiXmlElement* element : Children(mesh, kind.element)) {
            ok = ReadPrimitive(element, kind.element, kind.primitiveType, geometryId, positions) &&
                 ok;
        }
    }
    return ok;
}

// Gathers the inputs, checks their offsets and reads the index list, then leaves the vertices to
// BuildMesh. The offset checks matter because BuildMesh adds the offsets to a corner's first value
// without testing them again.
bool TDaeReader::ReadPrimitive(const TiXmlElement* element, const std::string& kind,
                               int primitiveType, const std::string& geometryId,
                               const TDaeAccessor* positions) {
    const std::string where = kind + " of geometry \"" + geometryId + "\"";
    const std::string material = Attr(element, "material");
    struct TInput {
        const TDaeAccessor* accessor = nullptr;
        int offset = 0;
    };
    // Counts inputs of any semantic, read or not, and serves as the number of values per corner.
    // VERTEX, NORMAL and TEXCOORD at offsets 0, 1 and 2 make 3 values per corner.
    int inputs = 0;
    int vertexOffset = -1;
    std::vector<TInput> texcoords;
    TInput normal;
    TInput color;
    bool hasNormal = false;
    bool hasColor = false;
    for (const TiXmlElement* input : Children(element, "input")) {
        ++inputs;
        const char* semantic = Attr(input, "semantic");
        const int offset = IntAttr(input, "offset", 0);
        const int set = IntAttr(input, "set", 0);
        if (std::strcmp(semantic, "VERTEX") == 0) {
            vertexOffset = offset;
        } else if (std::strcmp(semantic, "TEXCOORD") == 0) {
            // The bound also limits the resize below to 256 entries.
            if (set < 0 || set > 255) {
                LogFault(where, "texture coordinate set " + std::to_string(set));
                return false;
            }
            // The list is indexed by set number. Set 2 alone makes three entries, and those for
            // sets 0 and 1 keep a null accessor, which the search further down skips.
            if (texcoords.size() < size_t(set) + 1) {
                texcoords.resize(size_t(set) + 1);
            }
            texcoords[size_t(set)] = TInput{FloatAccessorOf(input), offset};
        } else if (std::strcmp(semantic, "NORMAL") == 0 && set <= 0) {
            normal = TInput{FloatAccessorOf(input), offset};
            hasNormal = true;
        } else if (std::strcmp(semantic, "COLOR") == 0 && set <= 0) {
            color = TInput{FloatAccessorOf(input), offset};
            hasColor = true;
        }
    }
    // Tested before the positions, so an empty primitive without a usable VERTEX input is no
    // failure.
    const int64_t count = CountAttr(element, "count", 0);
    if (count <= 0) {
        return true;  // nothing to draw
    }
    if (vertexOffset < 0 || positions == nullptr) {
        LogFault(where, "no VERTEX input with a POSITION source");
        return false;
    }
    // Each COLLADA vertex takes `inputs` values; an offset must fall inside them.
    for (const TInput* in : {&normal, &color}) {
        // An absent normal or colour keeps offset 0 and passes, because a VERTEX input was found
        // above and `inputs` is therefore at least 1.
        if (in->offset < 0 || in->offset >= inputs) {
            LogFault(where, "input offset " + std::to_string(in->offset) + " of " +
                                std::to_string(inputs) + " inputs");
            return false;
        }
    }
    for (const TInput& in : texcoords) {
        if (in.offset < 0 || in.offset >= inputs) {
            LogFault(where, "input offset " + std::to_string(in.offset) + " of " +
                                std::to_string(inputs) + " inputs");
            return false;
        }
    }
    // Only the upper bound is left to test; a negative offset was turned away with the missing
    // VERTEX input.
    if (vertexOffset >= inputs) {
        LogFault(where, "input offset " + std::to_string(vertexOffset) + " of " +
                            std::to_string(inputs) + " inputs");
        return false;
    }

    const TiXmlElement* p = Child(element, "p");
    const char* text = Text(p);
    const size_t textBytes = std::strlen(text);
    std::vector<int> values;
    const bool strips = primitiveType == kPrimTriangleStrip || primitiveType == kPrimTriangleFan ||
                        primitiveType == kPrimLineStrip;
    if (strips) {
        // The count is of strips, one "p" each: the first is taken whole.
        ReadInts(text, values);
        // This is logged but is not a failure: the mesh is still built from the first strip.
        if (count > 1 || (p != nullptr && p->NextSiblingElement("p") != nullptr)) {
            LogFault(where, "only the first of its " + std::to_string(count) + " strips is read");
        }
    } else {
        const int64_t perPrimitive = primitiveType == kPrimTriangleList ? 3 : 2;
        const int64_t expected = count > int64_t(INT32_MAX) ? -1 : perPrimitive * inputs * count;
        // The check comes before the reserve, so memory is not claimed on the word of the count
        // attribute alone.
        if (!CountFits(expected, count, textBytes, where)) {
            return false;
        }
        values.reserve(size_t(expected));
        ReadInts(text, values, size_t(expected));
        // A text that ends early is filled up with index 0, so the list has exactly the expected
        // length.
        values.resize(size_t(expected), 0);
    }

    const TInput* coords = nullptr;
    // A mesh vertex has room for one texture coordinate, so the lowest set with a usable accessor
    // is taken.
    for (const TInput& in : texcoords) {
        if (in.accessor != nullptr) {
            coords = &in;
            break;
        }
    }
    // A vertex carries either a normal or a colour, and the normal wins when the element has both.
    // With neither, BuildMesh gets a null accessor and makes lit vertices with zero normals.
    const bool colored = hasColor && !hasNormal;
    const TInput& second = colored ? color : normal;
    return BuildMesh(geometryId, where, material, primitiveType, values, inputs, vertexOffset,
                     positions, (colored || hasNormal) ? second.accessor : nullptr, second.offset,
                     colored, coords != nullptr ? coords->accessor : nullptr,
                     coords != nullptr ? coords->offset : 0);
}

// Walks the corners, gives each new combination of indices a vertex and writes one 16-bit index
// per corner. The mesh is recorded only at the end, so a failure on the way leaves no trace of it
// in the lists.
bool TDaeReader::BuildMesh(const std::string& geometryId, const std::string& where,
                           const std::string& material, int primitiveType,
                           const std::vector<int>& values, int inputs, int vertexOffset,
                           const TDaeAccessor* positions, const TDaeAccessor* second,
                           int secondOffset, bool colored, const TDaeAccessor* texcoords,
                           int texcoordOffset) {
    // Left-over values that do not fill a corner are dropped: 10 values with 3 inputs make 3
    // corners.
    const size_t corners = values.size() / size_t(inputs);
    std::unordered_map<TVertexKey, int, TVertexKeyHash> table;
    table.reserve(corners);
    std::vector<int> positionOf;
    std::vector<TMeshVertex> lit;
    std::vector<TVertex> tinted;
    std::vector<uint16_t> indices;
    indices.reserve(corners);

    // An index must name an item of its accessor.
    auto checked = [this, &where](int index, const TDaeAccessor* accessor, const char* what) {
        if (index < 0 || index >= accessor->count) {
            LogFault(where, std::string(what) + " index " + std::to_string(index) +
                                " past its accessor of " + std::to_string(accessor->count) +
                                " items");
            return false;
        }
        return true;
    };
    const float unit = unitScale_;
    for (size_t k = 0; k < corners; ++k) {
        const size_t base = k * size_t(inputs);
        const TVertexKey key{
            values[base + size_t(vertexOffset)],
            second != nullptr ? values[base + size_t(secondOffset)] : kNoInput,
            texcoords != nullptr ? values[base + size_t(texcoordOffset)] : kNoInput};
        // The number offered is the next free one and is stored only if the key is new; otherwise
        // `at` points to the earlier vertex. Corners with keys A, B, A get indices 0, 1, 0 and two
        // vertices.
        auto [at, added] = table.try_emplace(key, int(positionOf.size()));
        if (added) {
            // Vertex number 65,535 is the last that fits an index, so the failure comes with the
            // 65,537th distinct vertex.
            if (positionOf.size() == kMaxVertices) {
                LogFault(where, "over 65,536 distinct vertices");
                return false;
            }
            // Checking new keys is enough, since a key already in the table passed when it was
            // added. It must come before the reads below, which use the indices directly.
            if (!checked(key.position, positions, "position") ||
                (second != nullptr &&
                 !checked(key.second, second, colored ? "colour" : "normal")) ||
                (texcoords != nullptr && !checked(key.texcoord, texcoords, "texcoord"))) {
                return false;
            }
            // Grows in step with `lit` or `tinted`, so its size is both the vertex count and the
            // next vertex number.
            positionOf.push_back(key.position);
            const float x = positions->Float(key.position, 0) * unit;
            const float y = positions->Float(key.position, 1) * unit;
            const float z = positions->Float(key.position, 2) * unit;
            float u = 0, v = 0;
            if (texcoords != nullptr) {
                u = texcoords->Float(key.texcoord, 0);
                // COLLADA counts v from the bottom of the image, so it is turned over: 0.25
                // becomes 0.75. An accessor with a single parameter gives v = 0.
                v = texcoords->params.size() >= 2 ? 1.0f - texcoords->Float(key.texcoord, 1) : 0;
            }
            if (colored) {
                TColor color(0, 0, 0, 0);
                if (second != nullptr) {
                    // Alpha is set to 0 whatever the source holds; only three components are read.
                    color = TColor(second->Float(key.second, 0), second->Float(key.second, 1),
                                   second->Float(key.second, 2), 0.0f);
                }
                TColor32 packed;
                packed.FromColor(color);
                tinted.push_back(TVertex{x, y, z, packed, u, v});
            } else {
                float nx = 0, ny = 0, nz = 0;
                if (second != nullptr) {
                    nx = second->Float(key.second, 0);
                    ny = second->Float(key.second, 1);
                    nz = second->Float(key.second, 2);
                }
                lit.push_back(TMeshVertex{x, y, z, nx, ny, nz, u, v});
            }
        }
        // The cast loses nothing, because the limit above keeps vertex numbers below 65,536.
        indices.push_back(uint16_t(at->second));
    }

    const TString name(geometryId.c_str(), int(geometryId.size()));
    const int vertexCount = int(positionOf.size());
    std::shared_ptr<TMesh> mesh;
    // The vertex type chosen here must match the list filled in the loop: `tinted` for coloured
    // meshes, `lit` for the others. The array passes into the mesh's ownership.
    if (colored) {
        std::unique_ptr<TVertex[]> vertices(new TVertex[size_t(vertexCount)]);
        std::copy(tinted.begin(), tinted.end(), vertices.get());
        mesh = std::make_shared<TMeshImpl>(name, std::move(vertices), vertexCount, indices,
                                           primitiveType);
    } else {
        std::unique_ptr<TMeshVertex[]> vertices(new TMeshVertex[size_t(vertexCount)]);
        std::copy(lit.begin(), lit.end(), vertices.get());
        mesh = std::make_shared<TMeshImpl>(name, std::move(vertices), vertexCount, indices,
                                           primitiveType);
    }
    // Leads from a built vertex back to its position index in the document, which merging would
    // otherwise lose: one position can end up in several vertices with different normals. The key
    // is a plain pointer, kept valid by the lists below that hold the mesh.
    vertexPositions_[mesh.get()] = std::move(positionOf);
    RegisterUnique(geometryId, mesh);
    // Primitives of the same geometry collect under its id, each with its own material.
    geometryParts_[geometryId].push_back(TDaePart{mesh, material, std::string(), std::string()});
    contents_.meshes->PushBack(mesh);
    return true;
}

}  // namespace KS50
