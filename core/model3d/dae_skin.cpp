// COLLADA skin controllers: one skinned mesh per mesh of the skinned geometry, with up to four
// influences per vertex, inverse bind matrices times the bind shape, and the joint names.
#include <algorithm>
#include <cstring>

#include "core/model3d/dae_reader.h"
#include "core/model3d/dae_xml.h"
#include "core/model3d/skin_mesh.h"

namespace KS50 {

using namespace dae;

namespace {

// One joint and weight pair of a position while its influences are sorted and cut to four. The
// joint is an index into the skin's joint names, or kNoBone.
struct TInfluence {
    float weight;
    uint16_t joint;
};

}  // namespace

// Builds the controller's skinned meshes on first use and appends copies to the caller's list. The
// cached parts carry no skeleton root; it is set on the copies, so scenes with different roots can
// use the same controller.
bool TDaeReader::GetControllerParts(std::vector<TDaePart>& parts, const std::string& controllerId,
                                    const std::string& skeletonRoot) {
    auto append = [&parts, &skeletonRoot](const std::vector<TDaePart>& from) {
        for (TDaePart part : from) {
            part.skeletonRoot = skeletonRoot;
            parts.push_back(part);
        }
    };
    if (auto found = controllerParts_.find(controllerId); found != controllerParts_.end()) {
        append(found->second);
        return true;
    }
    for (const TiXmlElement* library : Children(root_, "library_controllers")) {
        for (const TiXmlElement* controller : Children(library, "controller")) {
            if (controllerId != Attr(controller, "id")) {
                continue;
            }
            // The parts do not come back from this call: BuildSkinMesh adds them to
            // controllerParts_, so the entry is looked up only afterwards.
            const bool read = ReadController(controller);
            // Read once: an entry, even empty, stops a second reading.
            auto& entry = controllerParts_[controllerId];
            append(entry);
            return read || !entry.empty();
        }
    }
    return false;
}

// Each drawable piece of the geometry gets its own skinned mesh. With three pieces, all are named
// after the controller "body" and are registered as "body", "body_" and "body__" if those names
// are free. The geometry must already have been read.
bool TDaeReader::ReadController(const TiXmlElement* controller) {
    const TiXmlElement* skin = Child(controller, "skin");
    if (skin == nullptr) {
        if (Child(controller, "morph") != nullptr) {
            NoteUnread("morph");
        }
        return false;
    }
    const std::string geometryId = Ref(Attr(skin, "source"));
    const auto found = geometryParts_.find(geometryId);
    if (found == geometryParts_.end() || found->second.empty()) {
        return false;
    }
    bool ok = true;
    const std::string controllerId = Attr(controller, "id");
    for (const TDaePart& base : found->second) {
        // ReadSkin stands left of &&, so a failed piece does not keep the next ones from being
        // built.
        ok = ReadSkin(controllerId, skin, base) && ok;
    }
    return ok;
}

// The result is false only for a source array that failed to read or a count the document cannot
// hold. A skin lacking a needed element or input builds no mesh but does not fail by that.
bool TDaeReader::ReadSkin(const std::string& controllerId, const TiXmlElement* skin,
                          const TDaePart& base) {
    const std::string where = "skin of controller \"" + controllerId + "\"";
    bool ok = true;
    // The arrays must be read first, since the inputs below find their accessors by source id.
    for (const TiXmlElement* source : Children(skin, "source")) {
        ok = ReadArray(source) && ok;
    }
    TMat4 bindShape;
    if (const TiXmlElement* shape = Child(skin, "bind_shape_matrix")) {
        bindShape = ReadMatrix(shape, unitScale_);
    }
    const TiXmlElement* weights = Child(skin, "vertex_weights");
    int inputs = 0;
    int jointAt = -1;
    int weightAt = -1;
    const TDaeAccessor* weightAccessor = nullptr;
    // An input's place in this list is its place within each group of the "v" list. JOINT followed
    // by WEIGHT gives jointAt 0, weightAt 1 and groups of 2. Inputs of other kinds are counted
    // too, or the group size would be wrong.
    for (const TiXmlElement* input : Children(weights, "input")) {
        const char* semantic = Attr(input, "semantic");
        if (std::strcmp(semantic, "JOINT") == 0) {
            jointAt = inputs;
        } else if (std::strcmp(semantic, "WEIGHT") == 0) {
            weightAt = inputs;
            weightAccessor = FloatAccessorOf(input);
        }
        ++inputs;
    }
    const TiXmlElement* vcountElement = Child(weights, "vcount");
    const TiXmlElement* vElement = Child(weights, "v");
    if (vcountElement == nullptr || vElement == nullptr) {
        return ok;
    }
    std::vector<int> v;
    ReadInts(Text(vElement), v);
    const int64_t count = CountAttr(weights, "count", 0);
    const char* vcountText = Text(vcountElement);
    // The count sizes the list below, so it is checked before the reservation.
    if (!CountFits(count, count, std::strlen(vcountText), where + ": vertex_weights")) {
        return false;
    }
    std::vector<int> vcount;
    vcount.reserve(size_t(count));
    ReadInts(vcountText, vcount, size_t(count));
    // Positions missing from the text get no influences: a count of 4 with the text "2 1" gives 2,
    // 1, 0, 0.
    vcount.resize(size_t(count), 0);

    const TDaeAccessor* jointNames = nullptr;
    const TDaeAccessor* inverseBind = nullptr;
    // Here JOINT leads to the joint names, whereas under vertex_weights it marks the indices into
    // them.
    for (const TiXmlElement* input : Children(Child(skin, "joints"), "input")) {
        const char* semantic = Attr(input, "semantic");
        if (std::strcmp(semantic, "JOINT") == 0) {
            jointNames = sources_.FindName(Ref(Attr(input, "source")));
        } else if (std::strcmp(semantic, "INV_BIND_MATRIX") == 0) {
            inverseBind = FloatAccessorOf(input);
        }
    }
    if (inverseBind == nullptr || weightAccessor == nullptr) {
        return ok;
    }
    // Name i and matrix i describe the same joint, so the two lists must be equally long.
    if (jointNames == nullptr || jointNames->count != inverseBind->count) {
        LogFault(where, "joint names and inverse bind matrices differ in number");
        return ok;
    }
    if (jointAt < 0) {
        LogFault(where, "vertex_weights without a JOINT input");
        return ok;
    }
    BuildSkinMesh(controllerId, base, bindShape, vcount, v, inputs, jointAt, weightAt,
                  *weightAccessor, *jointNames, *inverseBind);
    return ok;
}

// Works in three steps: the matrices per joint, one record of bones and weights per mesh vertex,
// then the mesh with the joint names. Weights are given per position of the document, while the
// mesh may have several vertices for one position, so vertexPositions_ links the two.
void TDaeReader::BuildSkinMesh(const std::string& controllerId, const TDaePart& base,
                               const TMat4& bindShape, const std::vector<int>& vcount,
                               const std::vector<int>& v, int inputs, int jointAt, int weightAt,
                               const TDaeAccessor& weights, const TDaeAccessor& jointNames,
                               const TDaeAccessor& inverseBind) {
    const std::string where = "skin of controller \"" + controllerId + "\"";
    // The matrices are taken unscaled, because the unit is applied in the loop below.
    std::vector<TMat4> matrices = inverseBind.Matrices(1.0f);
    if (matrices.size() != size_t(jointNames.count)) {
        LogFault(where, "inverse bind matrices without named parameters");
        return;
    }
    for (TMat4& m : matrices) {
        if (unitScale_ != 1.0f) {
            // The translation of the bind pose is scaled, not that of its inverse.
            TMat4 bind = m.Inverse();
            for (int r = 0; r < 3; ++r) {
                // Column 3 holds the translation. With a unit of 0.01, a joint bound at height 250
                // moves to 2.5, while rotation and scale stay as they are.
                bind.m[r][3] *= unitScale_;
            }
            m = bind.Inverse();
        }
        // The bind shape acts on a vertex first and the inverse bind second. It was read with the
        // unit scale already, so it is multiplied in only after the scaling above.
        m = m * bindShape;
    }

    const int vertexCount = base.mesh->GetVertexCount();
    // Vertices that receive no influences below keep this default record.
    std::vector<TSkinVertex> records(static_cast<size_t>(vertexCount));
    // The vertices made from each position.
    const std::vector<int>& positionOf = vertexPositions_[base.mesh.get()];
    // This turns the list around: vertices made from the positions 0, 1, 0, 2 give position 0 the
    // vertices 0 and 2, position 1 the vertex 1 and position 2 the vertex 3.
    std::vector<std::vector<int>> verticesOf;
    for (int vertex = 0; vertex < int(positionOf.size()); ++vertex) {
        const size_t position = size_t(positionOf[size_t(vertex)]);
        if (position >= verticesOf.size()) {
            verticesOf.resize(position + 1);
        }
        verticesOf[position].push_back(vertex);
    }

    std::vector<TInfluence> influences;
    size_t at = 0;
    int dropped = 0;
    for (size_t position = 0; position < vcount.size(); ++position) {
        const int n = vcount[position];
        // The offset never passes the end of v, so the subtraction cannot wrap, and the product is
        // taken in 64 bits so that a huge vcount cannot overflow. With 10 values in groups of 2,
        // the vcounts 3 and 2 use them up and a further 1 stops the loop. Later positions keep
        // their default records, as their place in the list is unknown.
        if (n < 0 || uint64_t(n) * uint64_t(inputs) > v.size() - at) {
            LogFault(where, "vcount " + std::to_string(n) + " of position " +
                                std::to_string(position) + " past the \"v\" list");
            break;
        }
        const size_t next = at + size_t(n) * size_t(inputs);
        if (position < verticesOf.size() && !verticesOf[position].empty()) {
            influences.clear();
            for (int j = 0; j < n; ++j) {
                // With at 6 and groups of 2, the second influence starts at 8; for jointAt 0 and
                // weightAt 1, its joint is v[8] and its weight index v[9].
                const size_t entry = at + size_t(j) * size_t(inputs);
                const int joint = v[entry + size_t(jointAt)];
                const int weightIndex = weightAt >= 0 ? v[entry + size_t(weightAt)] : -1;
                // An influence naming no joint or no weight is dropped.
                if (joint < -1 || joint >= jointNames.count || weightIndex < 0 ||
                    weightIndex >= weights.count) {
                    ++dropped;
                    continue;
                }
                // Joint -1 is a valid entry meaning no bone. Its weight still counts in the sum,
                // so 0.25 on -1 and 0.75 on joint 2 leave joint 2 at 0.75.
                influences.push_back(
                    TInfluence{weights.Float(weightIndex, 0),
                               joint == -1 ? TSkinVertex::kNoBone : uint16_t(joint)});
            }
            // The heaviest come first, so the cut to four loses the least. Equal weights are
            // ordered by the higher joint, which keeps the choice independent of the order in the
            // document.
            std::sort(influences.begin(), influences.end(),
                      [](const TInfluence& a, const TInfluence& b) {
                          return a.weight != b.weight ? a.weight > b.weight : a.joint > b.joint;
                      });
            const size_t kept = std::min<size_t>(influences.size(), 4);
            // Only the kept weights are summed, so they add up to 1 again after the cut. Of 0.4,
            // 0.3, 0.1, 0.1 and 0.1 the first four sum to 0.9 and become about 0.44, 0.33, 0.11
            // and 0.11.
            float sum = 0;
            for (size_t j = 0; j < kept; ++j) {
                sum += influences[j].weight;
            }
            // Weights summing to 0 cannot be divided out: the vertex keeps its default record.
            if (kept > 0 && sum != 0.0f) {
                TSkinVertex record;
                for (size_t j = 0; j < 4; ++j) {
                    record.bones[j] = j < kept ? influences[j].joint : TSkinVertex::kNoBone;
                    record.weights[j] = j < kept ? influences[j].weight / sum : 0.0f;
                }
                // All vertices made from one position share its weights, so they move together and
                // the surface does not tear at a seam.
                for (int vertex : verticesOf[position]) {
                    records[size_t(vertex)] = record;
                }
            }
        }
        // This step is also needed for positions that no vertex uses, or the following ones would
        // read the wrong groups.
        at = next;
    }
    if (dropped > 0) {
        LogFault(where, std::to_string(dropped) + " influences naming no joint or weight dropped");
    }

    // The names keep the order of the matrices, since the joint indices in the records apply to
    // both.
    std::vector<TString> names;
    names.reserve(size_t(jointNames.count));
    for (int i = 0; i < jointNames.count; ++i) {
        const std::string name = jointNames.Name(i, 0);
        names.emplace_back(name.c_str(), int(name.size()));
    }
    auto mesh = std::make_shared<TSkinMesh>(TString(controllerId.c_str(), int(controllerId.size())),
                                            base.mesh, records, matrices, names);
    RegisterUnique(controllerId, mesh);
    // The root and node stay empty here; they are filled in on the copies made for a scene. The
    // material is still the geometry's symbol until an instance binds it.
    controllerParts_[controllerId].push_back(
        TDaePart{mesh, base.material, std::string(), std::string()});
    contents_.meshes->PushBack(mesh);
}

}  // namespace KS50
