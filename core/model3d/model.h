// Models: a set of mesh parts, each drawn with its own effect chain, under one world
// transform. A model refers to its meshes by name: each part's mesh is looked up under the
// container's base name when the model is built.
#pragma once

#include <memory>

#include "core/assets/asset.h"
#include "core/math/matrix.h"
#include "core/model3d/mesh.h"
#include "core/text/string.h"
#include "core/window/lh_list.h"

namespace KsProtoBuf {
class Model;
}

namespace KS50 {

class TEffect;
class TAnimationState;
class TSkeleton;

using TAnimationStateList = TLhList<std::shared_ptr<TAnimationState>>;

class TModel : public TAsset {
public:
    // One part: a value whose copies share the mesh and the effect.
    struct TModelMeshData {
        std::shared_ptr<TMesh> mesh;
        // The node identifier of the skeleton bone a skinned model draws the part under.
        TString boneName;
        std::shared_ptr<TEffect> effect;
        // Kept and saved with the part; nothing here reads it.
        bool flag = true;

        // Lists of parts are never sorted here; the order only has to exist.
        friend bool operator<(const TModelMeshData& a, const TModelMeshData& b) {
            return a.mesh < b.mesh;
        }
    };
    using TMeshDataList = TLhLinkList<TModelMeshData>;

    explicit TModel(const TString& name) : name_(name) {}

    static TAssetClassId ClassId() { return reinterpret_cast<TAssetClassId>(&TModel::ClassId); }
    const char* GetClassName() const override { return "TModel"; }
    bool IsKindOf(TAssetClassId id) const override;
    bool IsA(TAssetClassId id) const override { return id == ClassId() || id == TAsset::ClassId(); }

    virtual TAssetPtr GetDelegate() const { return nullptr; }
    virtual const TMat4& GetTransform() = 0;
    // Draws the given parts (usually GetMeshData's, or a subset) under `world`; between the
    // renderer's 3D begin and end. The renderer's world matrix is as before afterwards.
    virtual void Draw(const TMeshDataList& parts, const TAnimationStateList& states,
                      const TMat4& world) = 0;
    virtual TMat4 QueryTransform(const TString& /*name*/, int /*which*/) { return TMat4(); }
    virtual TMeshDataList& GetMeshData() = 0;
    // The first part whose mesh bears the name; valid while the model and the part live.
    virtual TModelMeshData* FindMeshData(const TString& name) = 0;
    virtual void SaveToMessage(KsProtoBuf::Model* message) = 0;

    const TString& GetName() const { return name_; }

private:
    TString name_;
};

class TModelImpl : public TModel {
public:
    // Copies the parts; the load state stays "not loaded" until the complete class sets it.
    TModelImpl(const TString& name, const TMeshDataList& parts, const TMat4& transform);

    static TAssetClassId ClassId() { return reinterpret_cast<TAssetClassId>(&TModelImpl::ClassId); }
    const char* GetClassName() const override { return "TModelImpl"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TModel::IsKindOf(id);
    }
    bool IsA(TAssetClassId id) const override { return IsKindOf(id); }

    // A model file's model without a skeleton builds nothing: always empty.
    static std::shared_ptr<TModel> CreateFromMessage(const TString& baseName,
                                                     const KsProtoBuf::Model& message);
    // The parts of the message whose meshes are registered under the base name, in order.
    static void BuildMeshDataList(const TString& baseName, const KsProtoBuf::Model& message,
                                  TMeshDataList& parts);
    // The mesh registered under base name + "<" + mesh name + ">", else empty.
    static std::shared_ptr<TMesh> ResolveMesh(const TString& baseName, const TString& meshName);

    bool LoadData() override { return GetLoadState() == kAssetLoaded; }
    const TMat4& GetTransform() override;
    void Draw(const TMeshDataList& parts, const TAnimationStateList& states,
              const TMat4& world) override;
    TMeshDataList& GetMeshData() override;
    TModelMeshData* FindMeshData(const TString& name) override;
    void SaveToMessage(KsProtoBuf::Model* message) override;

protected:
    // Sets the world matrix, draws each part after its effect (through the skeleton when
    // there is one), and puts the world matrix back.
    void DrawParts(const TMeshDataList& parts, const TMat4& world, TSkeleton* skeleton);

    TMeshDataList parts_;
    TMat4 transform_;
};

}  // namespace KS50
