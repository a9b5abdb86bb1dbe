// Meshes: one batch of 3D geometry (vertices of one kind, 16-bit indices, a primitive type)
// kept in system memory and handed to the renderer's indexed draw at every draw. A mesh owns
// no device resources, so a lost or reset device needs nothing from it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/assets/asset.h"
#include "core/model3d/vertex_set.h"
#include "core/text/string.h"

namespace KsProtoBuf {
class Mesh;
}

namespace KS50 {

// The two vertex layouts a mesh holds: lit (vertex kind 0) and coloured (vertex kind 1).
using TMeshVertex = TVertexLit;
using TVertex = TVertex2d;

// The key under which a container's object is registered: base name + "<" + name + ">".
TString ObjectKey(const TString& baseName, const TString& objectName);
// Registers the object under its key with the process-wide asset manager (when there is one).
void RegisterObject(const TString& baseName, const TString& objectName, const TAssetPtr& asset);

class TMesh : public TAsset {
public:
    explicit TMesh(const TString& name) : name_(name) {}

    static TAssetClassId ClassId() { return reinterpret_cast<TAssetClassId>(&TMesh::ClassId); }
    const char* GetClassName() const override { return "TMesh"; }
    bool IsKindOf(TAssetClassId id) const override;
    bool IsA(TAssetClassId id) const override { return id == ClassId() || id == TAsset::ClassId(); }

    virtual TAssetPtr GetDelegate() const { return nullptr; }
    // Draws with the world matrix and effect the caller made current; inside a 3D section.
    virtual void Draw() = 0;
    // Null when the mesh has no indices.
    virtual const uint16_t* GetIndices() const = 0;
    virtual int GetIndexCount() const = 0;
    virtual TMeshVertex* GetMeshVertices() = 0;
    virtual TVertex* GetColorVertices() = 0;
    virtual int GetVertexCount() const = 0;
    // The renderer's primitive number.
    virtual int GetPrimitiveType() const = 0;
    virtual void SaveToMessage(KsProtoBuf::Mesh* /*message*/) const {}

    const TString& GetName() const { return name_; }

private:
    TString name_;
};

class TMeshImpl : public TMesh {
public:
    // Takes the vertex array over; completes the normals that are (0, 0, 0).
    TMeshImpl(const TString& name, std::unique_ptr<TMeshVertex[]> vertices, int vertexCount,
              const std::vector<uint16_t>& indices, int primitiveType);
    TMeshImpl(const TString& name, std::unique_ptr<TVertex[]> vertices, int vertexCount,
              const std::vector<uint16_t>& indices, int primitiveType);

    // The mesh of the message, registered under its key; empty (logged with the base name and
    // the mesh) for an unknown vertex kind or an index past the vertices, empty without a
    // message when the message has no vertices.
    static std::shared_ptr<TMeshImpl> CreateFromMessage(const TString& baseName,
                                                        const KsProtoBuf::Mesh& message);

    // Adds the face normals of the triangles around every vertex whose normal is (0, 0, 0)
    // and normalises the sums; larger triangles weigh more. Strips alternate their winding.
    // Indices must address the vertices.
    static void ComputeMissingNormals(TMeshVertex* vertices, int vertexCount,
                                      const std::vector<uint16_t>& indices, int primitiveType);

    bool LoadData() override { return GetLoadState() == kAssetLoaded; }
    void Draw() override;
    const uint16_t* GetIndices() const override {
        return indices_.empty() ? nullptr : indices_.data();
    }
    int GetIndexCount() const override { return static_cast<int>(indices_.size()); }
    TMeshVertex* GetMeshVertices() override { return litVertices_.get(); }
    TVertex* GetColorVertices() override { return colorVertices_.get(); }
    int GetVertexCount() const override { return vertexCount_; }
    int GetPrimitiveType() const override { return primitiveType_; }
    void SaveToMessage(KsProtoBuf::Mesh* message) const override;

private:
    int primitiveType_;
    std::unique_ptr<TMeshVertex[]> litVertices_;
    std::unique_ptr<TVertex[]> colorVertices_;
    std::vector<uint16_t> indices_;
    int vertexCount_;
};

// Draws vertices of a mesh layout through the renderer's indexed draw; nothing without indices.
void DrawMeshArrays(int primitiveType, int kind, void* vertices, int vertexCount,
                    const uint16_t* indices, int indexCount);

}  // namespace KS50
