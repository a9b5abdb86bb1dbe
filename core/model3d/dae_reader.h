// The COLLADA importer: a reader that exists while one document loads and turns its
// geometries, skin controllers, materials, visual scenes and animations into the container's
// meshes, skinned meshes, models and skeletal animations.
//
// A document is outside data: every count is held against the size of the text it comes
// from before anything is allocated for it, and every index is checked before it is used. A
// broken geometry or channel is left out with one log line naming the file and the element;
// the rest of the document is still built.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/model3d/container_file.h"
#include "core/settings/xml_document.h"
#include "core/text/string.h"

class TiXmlElement;

namespace KS50 {

class T3dEffect;
class TMesh;
class TSkeleton;
class TTexture;

// A view of a document's array as items of `stride` values, of which the named parameters
// are the components read.
struct TDaeAccessor {
    const std::vector<float>* floats = nullptr;
    const std::vector<std::string>* names = nullptr;
    int count = 0;
    int offset = 0;
    int stride = 1;
    std::vector<int> params;

    // Component k of item i; 0 (or an empty name) outside the parameters or the array.
    float Float(int item, int component) const;
    std::string Name(int item, int component) const;
    // `count` matrices, row by row from components 0 to 15, their translations (the fourth
    // column) times `scale`. None for a stride of 16 without named parameters.
    std::vector<TMat4> Matrices(float scale) const;
};

// The document's arrays and the accessors of its sources, by id.
struct TDaeSources {
    std::map<std::string, std::vector<float>> floats;
    std::map<std::string, std::vector<std::string>> names;
    std::map<std::string, TDaeAccessor> floatAccessors;
    std::map<std::string, TDaeAccessor> nameAccessors;

    const TDaeAccessor* FindFloat(const std::string& id) const;
    const TDaeAccessor* FindName(const std::string& id) const;
};

// One drawable piece on its way into a model.
struct TDaePart {
    std::shared_ptr<TMesh> mesh;
    std::string material;      // the primitive's symbol, then the bound material
    std::string skeletonRoot;  // empty for unskinned parts
    std::string node;          // the instancing node
};

struct TDaeSampler {
    std::shared_ptr<TTexture> texture;
    int filter = -1;
    int wrapU = -1;
    int wrapV = -1;
};

class TDaeReader {
public:
    // Reads the whole document. An empty texture folder means the "textures" folder beside
    // the document. `fileName` names the document in log lines (the document name if empty).
    // Counts that pad a list are held against `documentBytes`, the size of the document's
    // text (0: against the text of the list itself).
    TDaeReader(const TString& documentName, const TiXmlElement* root, const TString& textureFolder,
               const TString& fileName = TString(), size_t documentBytes = 0);
    ~TDaeReader();
    TDaeReader(const TDaeReader&) = delete;
    TDaeReader& operator=(const TDaeReader&) = delete;

    bool Succeeded() const { return success_; }
    const TContainerFile::TContents& GetContents() const { return contents_; }
    const TString& GetTextureFolder() const { return textureFolder_; }
    float GetUnitScale() const { return unitScale_; }

    // Deeper elements than this are refused before parsing (as every XML text is); node walks
    // stop here too.
    static constexpr int kMaxDepth = kMaxXmlNesting;

private:
    // Sources and geometry.
    bool ReadGeometries();
    bool ReadMesh(const TiXmlElement* mesh, const std::string& geometryId);
    bool ReadPrimitive(const TiXmlElement* element, const std::string& kind, int primitiveType,
                       const std::string& geometryId, const TDaeAccessor* positions);
    bool ReadArray(const TiXmlElement* source);
    bool ReadSource(const TiXmlElement* source, const std::vector<float>* ownFloats,
                    const std::vector<std::string>* ownNames);
    bool BuildMesh(const std::string& geometryId, const std::string& where,
                   const std::string& material, int primitiveType, const std::vector<int>& values,
                   int inputs, int vertexOffset, const TDaeAccessor* positions,
                   const TDaeAccessor* second, int secondOffset, bool colored,
                   const TDaeAccessor* texcoords, int texcoordOffset);
    const TDaeAccessor* FloatAccessorOf(const TiXmlElement* element) const;

    // Images, effects and materials.
    void ReadMaterials();
    std::shared_ptr<T3dEffect> GetMaterialEffect(const std::string& materialId);
    void ReadImage(const TiXmlElement* image);
    void ReadEffect(const TiXmlElement* effect);

    // Skin controllers.
    bool GetControllerParts(std::vector<TDaePart>& parts, const std::string& controllerId,
                            const std::string& skeletonRoot);
    bool ReadController(const TiXmlElement* controller);
    bool ReadSkin(const std::string& controllerId, const TiXmlElement* skin, const TDaePart& base);
    void BuildSkinMesh(const std::string& controllerId, const TDaePart& base,
                       const TMat4& bindShape, const std::vector<int>& vcount,
                       const std::vector<int>& v, int inputs, int jointAt, int weightAt,
                       const TDaeAccessor& weights, const TDaeAccessor& jointNames,
                       const TDaeAccessor& inverseBind);

    // Animations.
    bool ReadAnimations();

    // Visual scenes, skeletons and models.
    bool ReadVisualScene();
    void GatherSceneParts(const TiXmlElement* scene);
    std::shared_ptr<TSkeleton> GetSkeleton(const std::string& rootId);
    std::string CommonAncestor(const TiXmlElement* scene, const std::string& a,
                               const std::string& b) const;
    void BuildModel(const std::string& sceneId, const std::vector<TDaePart>& parts);

    // Registers a mesh under its name, with "_" appended while the name is taken.
    void RegisterUnique(const std::string& name, const std::shared_ptr<TMesh>& mesh);
    // Whether a list padded to `values` values stays within what the document can hold; logs
    // the element's `count` when not.
    bool CountFits(int64_t values, int64_t count, size_t textBytes, const std::string& where);
    // "COLLADA file <name>: <where>: <what>".
    void LogFault(const std::string& where, const std::string& what) const;
    // Remembered once per kind; one line at the end names them all.
    void NoteUnread(const char* kind) { unread_.insert(kind); }

    TContainerFile::TContents contents_;
    bool success_ = true;
    TDaeSources sources_;
    TString documentName_;
    TString fileName_;
    TString textureFolder_;
    float unitScale_ = 1.0f;
    size_t documentBytes_ = 0;
    const TiXmlElement* root_;
    std::map<std::string, std::shared_ptr<TTexture>> images_;
    std::map<std::string, std::shared_ptr<T3dEffect>> effects_;
    std::map<std::string, std::shared_ptr<TSkeleton>> skeletons_;
    // Per built mesh, the position index each of its vertices was made from.
    std::map<const TMesh*, std::vector<int>> vertexPositions_;
    std::map<std::string, std::vector<TDaePart>> sceneParts_;
    std::map<std::string, std::vector<TDaePart>> geometryParts_;
    std::map<std::string, std::vector<TDaePart>> controllerParts_;
    std::map<std::string, TDaeSampler> samplers_;
    bool materialsRead_ = false;
    std::set<std::string> unread_;
};

}  // namespace KS50
