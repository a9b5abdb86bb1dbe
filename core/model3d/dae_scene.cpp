// COLLADA visual scenes: the instanced meshes of a scene's nodes become one skinned model per
// "scene" element, its skeleton built from the node tree under the scene's skeleton root.
#include <cstring>
#include <functional>

#include "core/model3d/dae_reader.h"
#include "core/model3d/dae_xml.h"
#include "core/model3d/effect_3d.h"
#include "core/model3d/skeleton.h"

namespace KS50 {

using namespace dae;

namespace {

// Calls `visit` with every node under the scene, depth first in document order, and its depth;
// walks stop at the reader's depth limit.
void ForEachNode(const TiXmlElement* parent, int depth,
                 const std::function<void(const TiXmlElement*)>& visit) {
    // Callers start at depth 1, so nodes at kMaxDepth are still visited and those one level deeper
    // are not.
    if (depth > TDaeReader::kMaxDepth) {
        return;
    }
    for (const TiXmlElement* node : Children(parent, "node")) {
        visit(node);
        ForEachNode(node, depth + 1, visit);
    }
}

// Whether the subtree of `node` holds the ids a and b; sets `result` at the deepest node that
// holds both.
void SearchBoth(const TiXmlElement* node, const std::string& a, const std::string& b, int depth,
                bool& hasA, bool& hasB, std::string& result) {
    // Children are searched before the node itself is judged, and a result already set is never
    // replaced, which is what makes the deepest common node win. With a and b as two children of
    // "pelvis", each child reports one flag and "pelvis" is the first to hold both. If a is itself
    // an ancestor of b, the result is a.
    const char* id = Attr(node, "id");
    hasA = a == id;
    hasB = b == id;
    if (depth <= TDaeReader::kMaxDepth) {
        for (const TiXmlElement* child : Children(node, "node")) {
            // Once both ids are found, the remaining siblings cannot change the answer.
            if (hasA && hasB) {
                break;
            }
            bool childA = false;
            bool childB = false;
            SearchBoth(child, a, b, depth + 1, childA, childB, result);
            hasA = hasA || childA;
            hasB = hasB || childB;
        }
    }
    // A common node without an id leaves the result empty, so the next ancestor that has an id
    // supplies it.
    if (hasA && hasB && result.empty()) {
        result = id;
    }
}

TMat4 RestMatrixOf(const TiXmlElement* node, float unit) {
    const TiXmlElement* matrix = Child(node, "matrix");
    return matrix != nullptr ? ReadMatrix(matrix, unit) : TMat4();
}

}  // namespace

// All visual scenes are gathered before any is instanced, because the scene elements refer to them
// by id. A visual scene that no scene element names yields no model, and neither does one without
// parts.
bool TDaeReader::ReadVisualScene() {
    for (const TiXmlElement* library : Children(root_, "library_visual_scenes")) {
        for (const TiXmlElement* scene : Children(library, "visual_scene")) {
            GatherSceneParts(scene);
        }
    }
    for (const TiXmlElement* scene : Children(root_, "scene")) {
        const TiXmlElement* instance = Child(scene, "instance_visual_scene");
        if (instance == nullptr) {
            continue;
        }
        const std::string id = Ref(Attr(instance, "url"));
        const auto found = sceneParts_.find(id);
        if (found != sceneParts_.end() && !found->second.empty()) {
            BuildModel(id, found->second);
        }
    }
    return true;
}

// An empty string means that no single top-level node holds both ids. Equal ids are answered at
// once, without checking that the document contains them.
std::string TDaeReader::CommonAncestor(const TiXmlElement* scene, const std::string& a,
                                       const std::string& b) const {
    if (a == b) {
        return a;
    }
    for (const TiXmlElement* node : Children(scene, "node")) {
        bool hasA = false;
        bool hasB = false;
        std::string result;
        SearchBoth(node, a, b, 1, hasA, hasB, result);
        if (hasA && hasB) {
            return result;
        }
    }
    return std::string();
}

void TDaeReader::GatherSceneParts(const TiXmlElement* scene) {
    // This first walk settles one skeleton root for the whole scene. It must finish before parts
    // are collected, since each skinned part is stamped with the root. If the controllers name
    // "hipL" and then "hipR", both under "pelvis", the root goes from "hipL" to "pelvis".
    std::string root;
    ForEachNode(scene, 1, [&](const TiXmlElement* node) {
        for (const TiXmlElement* instance : Children(node, "instance_controller")) {
            for (const TiXmlElement* skeleton : Children(instance, "skeleton")) {
                const std::string s = Ref(Text(skeleton));
                if (root.empty()) {
                    // An id that shares no ancestor with the current root leaves that root as it
                    // was.
                    root = s;
                } else if (std::string common = CommonAncestor(scene, s, root); !common.empty()) {
                    root = common;
                }
            }
        }
    });
    std::vector<TDaePart>& parts = sceneParts_[Attr(scene, "id")];
    auto collect = [&](const TiXmlElement* instance, const std::string& nodeId, bool controller) {
        // Parts from this index on belong to the current instance; the node and material below
        // must not touch those of earlier instances. The parts are copies, so one geometry can be
        // instanced by several nodes with different materials.
        const size_t first = parts.size();
        const std::string id = Ref(Attr(instance, "url"));
        if (controller && !root.empty()) {
            GetControllerParts(parts, id, root);
        } else if (auto found = geometryParts_.find(id); found != geometryParts_.end()) {
            parts.insert(parts.end(), found->second.begin(), found->second.end());
        }
        const TiXmlElement* binding = Child(Child(instance, "bind_material"), "technique_common");
        for (size_t i = first; i < parts.size(); ++i) {
            parts[i].node = nodeId;
            for (const TiXmlElement* material : Children(binding, "instance_material")) {
                if (parts[i].material == Attr(material, "symbol")) {
                    parts[i].material = Ref(Attr(material, "target"));
                    // Stopping at the first match keeps a bound material from being taken for a
                    // symbol again: with A bound to B and B bound to C, a part of symbol A must
                    // end as B. A part without a match keeps its symbol, which then serves as the
                    // material id.
                    break;
                }
            }
        }
    };
    ForEachNode(scene, 1, [&](const TiXmlElement* node) {
        const std::string nodeId = Attr(node, "id");
        for (const TiXmlElement* instance : Children(node, "instance_controller")) {
            collect(instance, nodeId, true);
        }
        for (const TiXmlElement* instance : Children(node, "instance_geometry")) {
            collect(instance, nodeId, false);
        }
        // RestMatrixOf reads only a matrix, so other transforms are noted where a node has nothing
        // else.
        if (Child(node, "matrix") == nullptr) {
            for (const char* kind : {"translate", "rotate", "scale", "lookat", "skew"}) {
                if (Child(node, kind) != nullptr) {
                    NoteUnread("node transforms other than matrix");
                }
            }
        }
    });
}

// A model has one skeleton, and the first skinned part decides its root. Parts with another root
// are left out, while unskinned parts go in. For the roots "", "hips", "tail" the first two parts
// are taken.
void TDaeReader::BuildModel(const std::string& sceneId, const std::vector<TDaePart>& parts) {
    std::string skeletonRoot;
    TModel::TMeshDataList list;
    for (const TDaePart& part : parts) {
        if (!part.mesh) {
            continue;
        }
        if (!skeletonRoot.empty() && !part.skeletonRoot.empty() &&
            part.skeletonRoot != skeletonRoot) {
            continue;
        }
        if (!part.skeletonRoot.empty()) {
            skeletonRoot = part.skeletonRoot;
        }
        TModel::TModelMeshData data;
        data.mesh = part.mesh;
        data.effect = GetMaterialEffect(part.material);
        // This is the id of the instancing node, the same kind of id GetSkeleton gives its bones.
        data.boneName = TString(part.node.c_str(), int(part.node.size()));
        list.PushBack(data);
    }
    std::shared_ptr<TSkeleton> skeleton;
    if (!skeletonRoot.empty()) {
        skeleton = GetSkeleton(skeletonRoot);
    }
    // The model is built even without a skeleton, which is null when no part is skinned or the
    // root is not found.
    contents_.models->PushBack(std::make_shared<TSkinnedModel>(
        TString(sceneId.c_str(), int(sceneId.size())), skeleton, list, TMat4()));
}

// Skeletons are cached by root id, so models with the same root share one object. The id must not
// be empty: nodes without an id make no bone, and the skeleton takes its name from the first bone.
std::shared_ptr<TSkeleton> TDaeReader::GetSkeleton(const std::string& rootId) {
    if (auto found = skeletons_.find(rootId); found != skeletons_.end()) {
        return found->second;
    }
    const TiXmlElement* rootNode = nullptr;
    for (const TiXmlElement* library : Children(root_, "library_visual_scenes")) {
        for (const TiXmlElement* scene : Children(library, "visual_scene")) {
            ForEachNode(scene, 1, [&](const TiXmlElement* node) {
                // The walk cannot be stopped early, so the null test makes the first node in
                // document order win when an id is repeated.
                if (rootNode == nullptr && rootId == Attr(node, "id")) {
                    rootNode = node;
                }
            });
        }
    }
    if (rootNode == nullptr) {
        return nullptr;
    }
    std::vector<TBone> bones;
    std::function<void(const TiXmlElement*, int, int)> build = [&](const TiXmlElement* node,
                                                                   int parent, int depth) {
        const char* id = Attr(node, "id");
        if (id[0] == 0 || depth > kMaxDepth) {
            return;  // a node without id leaves out its whole subtree
        }
        const char* sid = Attr(node, "sid");
        // A bone is stored before its children, so a parent's index is always lower than theirs.
        // Hips with a spine carrying a head, followed by a leg, become 0, 1, 2 and 3 with the
        // parents -1, 0, 1 and 0.
        bones.emplace_back(sid[0] != 0 ? TString(sid) : TString("NOT_A_BONE"), TString(id), parent,
                           RestMatrixOf(node, unitScale_));
        const int index = int(bones.size()) - 1;
        for (const TiXmlElement* child : Children(node, "node")) {
            build(child, index, depth + 1);
        }
    };
    build(rootNode, -1, 1);
    auto skeleton = std::make_shared<TSkeleton>(bones.front().GetName(), bones);
    skeletons_[rootId] = skeleton;
    return skeleton;
}

}  // namespace KS50
