// The two description formats of an animated texture: the XML document (frames, anchors and
// named timelines) and the older chunk file ".anm" (frames only). Both readers fill a
// TAnimationDescription that the texture takes over only when the whole file was read, so a
// broken file leaves nothing half-read behind.
//
// The chunk file is outside data like any other: every count and string length is held
// against the bytes left before anything is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/assets/animated_texture.h"
#include "core/text/string.h"

class TiXmlDocument;
class TiXmlElement;

namespace KS50 {

class TKeyFramedAnimation;

struct TAnimationDescription {
    TString name;
    TString source;  // a free text, kept
    TString imageName;
    TString maskName;
    TString script;  // kept from old descriptions, never run
    // The chunk file's script tag was read: such a file gets no default animation.
    bool anmScriptTag = false;
    std::int32_t imageRegX = 0, imageRegY = 0, imageWidth = 0, imageHeight = 0;
    std::vector<TAnimatedFrame> frames;
    std::int32_t widestFrame = 0, tallestFrame = 0;
    // In document order; a later timeline of the same name replaces an earlier one once stored
    // by name.
    std::vector<std::shared_ptr<TKeyFramedAnimation>> timelines;
};

// Reads a parsed XML description. Failures are logged with the asset name. The "script"
// element is read only when readScript is set.
bool ReadXmlDescription(const TiXmlDocument& document, const TString& assetName, bool readScript,
                        TAnimationDescription& description);

// A key-framed animation for one "timeline" element, its jumps resolved.
std::shared_ptr<TKeyFramedAnimation> ReadTimeline(const TiXmlElement& timeline);

// Reads the bytes of a ".anm" file. Failures (a missing tag, a short read, a negative count or
// one larger than the bytes left could hold) are logged with the asset name.
bool ReadAnmDescription(const std::uint8_t* bytes, std::size_t size, const TString& assetName,
                        TAnimationDescription& description);

// The four-byte tags of the chunk file.
inline constexpr char kAnmTagAnimation[] = "ANIM";
inline constexpr char kAnmTagImage[] = "IMGN";
inline constexpr char kAnmTagFrames[] = "FRMS";
inline constexpr char kAnmTagScript[] = "SCRP";

}  // namespace KS50
