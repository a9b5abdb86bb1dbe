/*
 * Builds meshes from messages, completes their normals, draws them and writes them back. A message
 * is checked first, then its vertices are copied into one of two layouts, and the finished mesh is
 * registered under its container's key. A mesh holds either lit or coloured vertices, and whether
 * litVertices_ is set tells drawing and saving which layout they have. Indices are checked when a
 * message is read, because the normal computation uses them to address the vertex array directly.
 */
#include "core/model3d/mesh.h"

#include "core/assets/asset_manager.h"
#include "core/debug/log.h"
#include "core/model3d/message_conversions.h"
#include "core/model3d/proto/mesh.pb.h"
#include "core/render/renderer.h"
#include "core/text/format.h"

namespace KS50 {

TString ObjectKey(const TString& baseName, const TString& objectName) {
    return baseName + "<" + objectName + ">";
}

void RegisterObject(const TString& baseName, const TString& objectName, const TAssetPtr& asset) {
    if (TAssetManager* manager = TAssetManager::Get()) {
        manager->RegisterAsset(ObjectKey(baseName, objectName), asset, false);
    }
}

// The mesh's own classes are tried first, then the delegate, so a mesh that stands in for another
// also answers for the kinds of that other one. IsA does not ask the delegate.
bool TMesh::IsKindOf(TAssetClassId id) const {
    if (id == ClassId() || TAsset::IsKindOf(id)) {
        return true;
    }
    const TAssetPtr delegate = GetDelegate();
    return delegate && delegate->IsKindOf(id);
}

TMeshImpl::TMeshImpl(const TString& name, std::unique_ptr<TMeshVertex[]> vertices, int vertexCount,
                     const std::vector<uint16_t>& indices, int primitiveType)
    : TMesh(name),
      primitiveType_(primitiveType),
      litVertices_(std::move(vertices)),
      indices_(indices),
      vertexCount_(vertexCount) {
    // The parameter has been moved from by now, so the array must be reached through the member.
    ComputeMissingNormals(litVertices_.get(), vertexCount_, indices_, primitiveType_);
    SetLoadState(kAssetLoaded);
}

// Coloured vertices carry no normals, so there is nothing to complete. litVertices_ stays null,
// which marks the layout for Draw and SaveToMessage.
TMeshImpl::TMeshImpl(const TString& name, std::unique_ptr<TVertex[]> vertices, int vertexCount,
                     const std::vector<uint16_t>& indices, int primitiveType)
    : TMesh(name),
      primitiveType_(primitiveType),
      colorVertices_(std::move(vertices)),
      indices_(indices),
      vertexCount_(vertexCount) {
    SetLoadState(kAssetLoaded);
}

namespace {

// An exact comparison is meant: (0, 0, 0) is the mark for a missing normal, and a tiny but
// non-zero normal counts as given.
bool IsZero(const TMeshVertex& v) {
    return v.nx == 0.0f && v.ny == 0.0f && v.nz == 0.0f;
}

TVec3 PositionOf(const TMeshVertex& v) {
    return TVec3(v.x, v.y, v.z);
}

}  // namespace

void TMeshImpl::ComputeMissingNormals(TMeshVertex* vertices, int vertexCount,
                                      const std::vector<uint16_t>& indices, int primitiveType) {
    // Lines and points have no faces to take a normal from, so their vertices stay as they are.
    if (primitiveType != kPrimTriangleList && primitiveType != kPrimTriangleStrip &&
        primitiveType != kPrimTriangleFan) {
        return;
    }
    // Which normals were given is noted before any sum starts. Testing for zero inside the
    // triangle loop would fail, since a vertex stops being zero after its first face and would
    // miss the remaining ones.
    std::vector<bool> given(static_cast<size_t>(vertexCount));
    bool allGiven = true;
    for (int i = 0; i < vertexCount; ++i) {
        given[size_t(i)] = !IsZero(vertices[i]);
        allGiven = allGiven && given[size_t(i)];
    }
    if (allGiven) {
        return;
    }
    const int n = static_cast<int>(indices.size());
    // A triangle needs three indices from k on, so one or two left over at the end of a list are
    // ignored.
    for (int k = 0; k + 2 < n;) {
        int a = indices[size_t(k)];
        int b = indices[size_t(k + 1)];
        const int c = indices[size_t(k + 2)];
        if (primitiveType == kPrimTriangleFan) {
            // All triangles of a fan share its first index: indices 0, 1, 2, 3 give (0, 1, 2) and
            // then (0, 2, 3).
            a = indices[0];
        } else if (primitiveType == kPrimTriangleStrip && (k & 1) != 0) {
            // Every second triangle of a strip is wound the other way round; taken as written,
            // the normals of a flat strip would cancel out.
            std::swap(a, b);
        }
        // The cross product is left unnormalised because its length is twice the triangle's area,
        // which provides the weighting. A right triangle with legs of 2 adds a vector of length 4,
        // one with legs of 1 a vector of length 1. A triangle without area adds nothing.
        const TVec3 pa = PositionOf(vertices[a]);
        const TVec3 face = TVec3::Cross(PositionOf(vertices[b]) - pa, PositionOf(vertices[c]) - pa);
        for (int corner : {a, b, c}) {
            if (!given[size_t(corner)]) {
                vertices[corner].nx += face.x;
                vertices[corner].ny += face.y;
                vertices[corner].nz += face.z;
            }
        }
        // List triangles share no indices, while each further strip or fan triangle needs just one
        // new index.
        k += primitiveType == kPrimTriangleList ? 3 : 1;
    }
    for (int i = 0; i < vertexCount; ++i) {
        if (!given[size_t(i)]) {
            TVec3 normal(vertices[i].nx, vertices[i].ny, vertices[i].nz);
            normal.Normalize();
            vertices[i].nx = normal.x;
            vertices[i].ny = normal.y;
            vertices[i].nz = normal.z;
        }
    }
}

// Every check comes before the vertices are copied and the mesh is registered, so a rejected
// message leaves nothing behind in the asset manager.
std::shared_ptr<TMeshImpl> TMeshImpl::CreateFromMessage(const TString& baseName,
                                                        const KsProtoBuf::Mesh& message) {
    const TString name(message.name().data(), int(message.name().size()));
    const int primitive = PrimitiveTypeFromMessage(message.primitive_type());
    const int vertexCount = message.vertices_size();
    if (vertexCount == 0) {
        return nullptr;
    }
    const int vertexType = message.vertex_type();
    if (vertexType != 1 && vertexType != 2) {
        Log(Format("TMeshImpl : Attempt to create a mesh with unknown vertex type %d", vertexType));
        return nullptr;
    }
    // A 16-bit index list cannot address more; an index cut to its low bits, or one past the
    // vertices, would draw a wrong vertex or read past the array.
    std::vector<uint16_t> indices;
    indices.reserve(size_t(message.indices_size()));
    for (uint32_t index : message.indices()) {
        // The 16-bit limit matters only for meshes with more than 65536 vertices: with 70000 of
        // them, index 65536 is within the array but would be cut to 0. For smaller meshes the
        // vertex count decides, so with 4 vertices index 4 is already refused.
        if (index > 0xFFFF || index >= uint32_t(vertexCount)) {
            Log(Format("TMeshImpl : Mesh %s of %s rejected: index %u is past its %d vertices", name,
                       baseName, index, vertexCount));
            return nullptr;
        }
        indices.push_back(static_cast<uint16_t>(index));
    }
    std::shared_ptr<TMeshImpl> mesh;
    if (vertexType == 1) {
        std::unique_ptr<TMeshVertex[]> vertices(new TMeshVertex[size_t(vertexCount)]());
        for (int i = 0; i < vertexCount; ++i) {
            const KsProtoBuf::Vertex& from = message.vertices(i);
            TMeshVertex& to = vertices[size_t(i)];
            TVec3 position;
            TVec3 normal;
            TVec2 uv;
            Vec3FromMessage(from.position(), position);
            // A normal absent from the message reads as (0, 0, 0), and the mesh constructor then
            // computes it from the faces.
            Vec3FromMessage(from.normal(), normal);
            Vec2FromMessage(from.texcoord(), uv);
            // The values are matched to the fields by position, so this list must follow the field
            // order of the lit vertex.
            to = TMeshVertex{position.x, position.y, position.z, normal.x,
                             normal.y,   normal.z,   uv.x,       uv.y};
        }
        mesh =
            std::make_shared<TMeshImpl>(name, std::move(vertices), vertexCount, indices, primitive);
    } else {
        // Any normals in the message are ignored for this layout.
        std::unique_ptr<TVertex[]> vertices(new TVertex[size_t(vertexCount)]());
        for (int i = 0; i < vertexCount; ++i) {
            const KsProtoBuf::Vertex& from = message.vertices(i);
            TVertex& to = vertices[size_t(i)];
            TVec3 position;
            TVec2 uv;
            Vec3FromMessage(from.position(), position);
            Vec2FromMessage(from.texcoord(), uv);
            Color32FromMessage(from.color(), to.color);
            to.x = position.x;
            to.y = position.y;
            to.z = position.z;
            to.u = uv.x;
            to.v = uv.y;
        }
        mesh =
            std::make_shared<TMeshImpl>(name, std::move(vertices), vertexCount, indices, primitive);
    }
    RegisterObject(baseName, name, mesh);
    return mesh;
}

void DrawMeshArrays(int primitiveType, int kind, void* vertices, int vertexCount,
                    const uint16_t* indices, int indexCount) {
    if (indices == nullptr || indexCount <= 0 || vertices == nullptr) {
        return;
    }
    // The set is a local that lives only for this call; the vertices still belong to the caller.
    TVertexSet set(kind, vertices, vertexCount);
    TRenderer::Instance()->DrawIndexedVertices(primitiveType, &set, indices, indexCount);
}

// The array is passed as an untyped pointer, so the vertex kind given beside it must match the
// array chosen.
void TMeshImpl::Draw() {
    if (litVertices_) {
        DrawMeshArrays(primitiveType_, kVertexLit, litVertices_.get(), vertexCount_, GetIndices(),
                       GetIndexCount());
    } else {
        DrawMeshArrays(primitiveType_, kVertexColored, colorVertices_.get(), vertexCount_,
                       GetIndices(), GetIndexCount());
    }
}

// Indices and vertices are appended, so the message should arrive without any. Normals that were
// computed are written like given ones, and a later load keeps them when they are not zero.
void TMeshImpl::SaveToMessage(KsProtoBuf::Mesh* message) const {
    message->set_name(GetName().CStr(), size_t(GetName().ByteLength()));
    message->set_primitive_type(PrimitiveTypeToMessage(primitiveType_));
    for (uint16_t index : indices_) {
        message->add_indices(index);
    }
    for (int i = 0; i < vertexCount_; ++i) {
        KsProtoBuf::Vertex* to = message->add_vertices();
        if (litVertices_) {
            const TMeshVertex& v = litVertices_[size_t(i)];
            Vec3ToMessage(TVec3(v.x, v.y, v.z), to->mutable_position());
            Vec3ToMessage(TVec3(v.nx, v.ny, v.nz), to->mutable_normal());
            Vec2ToMessage(TVec2(v.u, v.v), to->mutable_texcoord());
        } else {
            const TVertex& v = colorVertices_[size_t(i)];
            Vec3ToMessage(TVec3(v.x, v.y, v.z), to->mutable_position());
            Color32ToMessage(v.color, to->mutable_color());
            Vec2ToMessage(TVec2(v.u, v.v), to->mutable_texcoord());
        }
    }
    message->set_vertex_type(litVertices_ ? KsProtoBuf::POSITION_NORMAL_TEXCOORD
                                          : KsProtoBuf::POSITION_COLOR_TEXCOORD);
}

}  // namespace KS50
