// COLLADA animations: whole-matrix channels of nodes, each key taken apart into a rotation, a
// translation and a scale; one skeletal animation per animation library.
#include <cmath>
#include <cstring>

#include "core/model3d/dae_reader.h"
#include "core/model3d/dae_xml.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"

namespace KS50 {

using namespace dae;

namespace {

// The key's rotation, translation and scale; `m` is taken apart in place.
void Decompose(TMat4 m, TVec4& rotation, TVec3& translation, TVec3& scale) {
    // The translation sits in the fourth column. It is taken out and cleared first, so that what
    // remains is rotation and scale alone.
    translation = TVec3(m.m[0][3], m.m[1][3], m.m[2][3]);
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
    // The rows of the transpose are the document matrix's columns.
    m = m.Transposed();
    float lengths[3];
    // The length of each axis column is that axis's scale, and dividing by it leaves a unit
    // column: (0, 2, 0) gives scale 2 and becomes (0, 1, 0). A zero column keeps scale 0 and is
    // not divided.
    for (int r = 0; r < 3; ++r) {
        float sum = 0;
        for (int c = 0; c < 4; ++c) {
            sum += m.m[r][c] * m.m[r][c];
        }
        lengths[r] = std::sqrt(sum);
        if (lengths[r] != 0.0f) {
            for (int c = 0; c < 4; ++c) {
                m.m[r][c] /= lengths[r];
            }
        }
    }
    scale = TVec3(lengths[0], lengths[1], lengths[2]);
    // Back to the document's column layout before the rotation is read from it.
    m = m.Transposed();
    TVec4 q = MatrixToQuat(m);
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length > 0.0f) {
        q = TVec4(q.x / length, q.y / length, q.z / length, q.w / length);
    }
    rotation = q;
}

}  // namespace

// Turns the channels of each animation library into one skeletal animation. The result is false
// when a source array failed; a channel that is skipped or lacks matrices does not change it.
bool TDaeReader::ReadAnimations() {
    bool ok = true;
    for (const TiXmlElement* library : Children(root_, "library_animations")) {
        std::vector<TAnimationChannel> channels;
        float duration = 0;
        for (const TiXmlElement* animation : Children(library, "animation")) {
            if (Child(animation, "animation") != nullptr) {
                NoteUnread("nested animation");
            }
            // The arrays are read before the channels that refer to them. ReadArray stands left of
            // the && so that the remaining sources are still read after one has failed.
            for (const TiXmlElement* source : Children(animation, "source")) {
                ok = ReadArray(source) && ok;
            }
            for (const TiXmlElement* channel : Children(animation, "channel")) {
                const std::string samplerId = Ref(Attr(channel, "source"));
                const std::string target = Attr(channel, "target");
                // The node's id is the part before the match: "Hip/transform" and "Hip/matrix"
                // both give "Hip". "Hip/transform(0)(3)" addresses a single element of the matrix
                // and "Hip/rotateX.ANGLE" no matrix, so both are passed over.
                size_t at = target.find("/transform");
                if (at == std::string::npos) {
                    at = target.find("/matrix");
                }
                if (at == std::string::npos || target.find('(', at) != std::string::npos) {
                    continue;
                }
                const std::string nodeId = target.substr(0, at);
                const TiXmlElement* sampler = nullptr;
                for (const TiXmlElement* s : Children(animation, "sampler")) {
                    if (samplerId == Attr(s, "id")) {
                        sampler = s;
                        break;
                    }
                }
                const TDaeAccessor* input = nullptr;
                const TDaeAccessor* output = nullptr;
                for (const TiXmlElement* in : Children(sampler, "input")) {
                    const char* semantic = Attr(in, "semantic");
                    if (std::strcmp(semantic, "INPUT") == 0) {
                        input = FloatAccessorOf(in);
                    } else if (std::strcmp(semantic, "OUTPUT") == 0) {
                        output = FloatAccessorOf(in);
                    }
                }
                // The test for zero keys also protects the read of the last key's time below.
                if (input == nullptr || output == nullptr || input->count == 0) {
                    continue;
                }
                const std::vector<TMat4> keys = output->Matrices(unitScale_);
                // Surplus matrices are ignored, but with 9 matrices for 10 keys the channel is
                // dropped, since the loop below reads one matrix per key.
                if (keys.size() < size_t(input->count)) {
                    LogFault("channel \"" + target + "\"",
                             std::to_string(keys.size()) + " matrices for " +
                                 std::to_string(input->count) + " keys");
                    continue;
                }
                // The last key's time counts as the channel's end, which relies on ascending
                // times. The longest channel decides: ends at 2.0 and 3.5 give 3.5. The other key
                // times are not stored.
                duration = std::max(duration, input->Float(input->count - 1, 0));
                TAnimationChannel read;
                read.name = TString(nodeId.c_str(), int(nodeId.size()));
                read.rotations.resize(size_t(input->count));
                read.translations.resize(size_t(input->count));
                read.scales.resize(size_t(input->count));
                for (size_t i = 0; i < size_t(input->count); ++i) {
                    Decompose(keys[i], read.rotations[i], read.translations[i], read.scales[i]);
                }
                channels.push_back(std::move(read));
            }
        }
        if (!channels.empty()) {
            contents_.animations->PushBack(
                std::make_shared<TSkeletalAnimation>("animation", channels, duration));
        }
    }
    return ok;
}

}  // namespace KS50
