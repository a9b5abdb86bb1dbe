// Writes animation descriptions for tests and benchmarks: the same frames as an XML document
// and as a ".anm" chunk file of either version, so the two readers can be held side by side.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/assets/animated_texture.h"

namespace KS50 {
namespace testing_animation {

// An empty mask is left out of the XML altogether, while the chunk file still stores it as a
// string of length zero.
struct TDescriptionHeader {
    std::string name = "hero";
    std::string source = "drawn by hand";
    std::string image = "hero.png";
    std::string mask;
    int32_t imageRegX = 5, imageRegY = 6, imageWidth = 64, imageHeight = 32;
};

// Little-endian fields of the chunk file.
class TAnmBytes {
public:
    // Shifts put the lowest byte first whatever the host's byte order; going through uint32_t
    // gives negative values their two's complement bytes, so -2 becomes FE FF FF FF.
    TAnmBytes& Int(int32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
        }
        return *this;
    }
    // Stores the bit pattern, not a rounded number: 1.0f is 0x3F800000 and is written 00 00 80 3F.
    TAnmBytes& Float(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return Int(static_cast<int32_t>(bits));
    }
    // Appends exactly four characters with neither length nor terminator, so the tag must have at
    // least four.
    TAnmBytes& Tag(const char* tag) {
        bytes.append(tag, 4);
        return *this;
    }
    // The length counts bytes and no terminator follows; an empty text is just four zero bytes.
    TAnmBytes& String(const std::string& text) {
        Int(static_cast<int32_t>(text.size()));
        bytes += text;
        return *this;
    }

    // Binary content with zero bytes inside, so its length has to come from size().
    std::string bytes;
};

// The field order is the format: registration point before position, and the anchor count before
// the anchors. Version 1 has no opacity field, so a frame's opacity is lost there and cannot be
// expected back from a reader.
inline void WriteAnmFrame(TAnmBytes& out, int version, const TAnimatedFrame& f) {
    out.Int(f.regX).Int(f.regY).Int(f.x).Int(f.y).Int(f.width).Int(f.height);
    if (version > 1) {
        out.Float(f.opacity);
    }
    for (float value : f.transform) {
        out.Float(value);
    }
    out.String(f.name.CStr()).Int(static_cast<int32_t>(f.anchors.size()));
    for (const TAnimationAnchor& anchor : f.anchors) {
        out.Int(anchor.x).Int(anchor.y).String(anchor.name.CStr());
    }
}

// A whole chunk file; the script tag and its text follow the frames when script is given.
inline std::string MakeAnm(int version, const TDescriptionHeader& header,
                           const std::vector<TAnimatedFrame>& frames,
                           const char* script = nullptr) {
    TAnmBytes out;
    out.Tag("ANIM").Int(0).Int(version).String(header.name).String(header.source);
    out.Tag("IMGN").Int(header.imageRegX).Int(header.imageRegY);
    out.Int(header.imageWidth).Int(header.imageHeight);
    // Version 1 has four more floats here, which the header struct does not hold; a reader has to
    // step over these sixteen bytes to reach the length of the image name.
    if (version == 1) {
        out.Float(1).Float(2).Float(3).Float(4);
    }
    out.String(header.image).String(header.mask).Tag("FRMS");
    out.Int(static_cast<int32_t>(frames.size()));
    for (const TAnimatedFrame& frame : frames) {
        WriteAnmFrame(out, version, frame);
    }
    // A null script leaves the tag out, whereas an empty one still writes the tag and a zero
    // length.
    if (script) {
        out.Tag("SCRP").String(script);
    }
    return out.bytes;
}

// Nine significant digits are enough for a finite float to survive the trip through text
// unchanged; 0.1f becomes 0.100000001.
inline std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// The same frames as XML, every attribute written out; timelines are appended as given.
inline std::string MakeXml(const TDescriptionHeader& header,
                           const std::vector<TAnimatedFrame>& frames,
                           const std::string& timelines = std::string()) {
    // Texts go in without escaping, so names and sources must be free of quotes, ampersands and
    // angle brackets.
    std::string xml =
        "<sequence name=\"" + header.name + "\" source=\"" + header.source + "\"><img name=\"" +
        header.image + "\"" + (header.mask.empty() ? "" : " mask=\"" + header.mask + "\"") +
        " regx=\"" + std::to_string(header.imageRegX) + "\" regy=\"" +
        std::to_string(header.imageRegY) + "\" w=\"" + std::to_string(header.imageWidth) +
        "\" h=\"" + std::to_string(header.imageHeight) + "\"/><framelist>";
    for (const TAnimatedFrame& f : frames) {
        xml += "<frame name=\"" + std::string(f.name.CStr()) + "\" x=\"" + std::to_string(f.x) +
               "\" y=\"" + std::to_string(f.y) + "\" w=\"" + std::to_string(f.width) + "\" h=\"" +
               std::to_string(f.height) + "\" regx=\"" + std::to_string(f.regX) + "\" regy=\"" +
               std::to_string(f.regY) + "\" alpha=\"" + Number(f.opacity) + "\" xform=\"";
        for (int i = 0; i < 6; ++i) {
            xml += (i ? " " : "") + Number(f.transform[i]);
        }
        xml += "\">";
        for (const TAnimationAnchor& anchor : f.anchors) {
            xml += "<anchor name=\"" + std::string(anchor.name.CStr()) + "\" x=\"" +
                   std::to_string(anchor.x) + "\" y=\"" + std::to_string(anchor.y) + "\"/>";
        }
        xml += "</frame>";
    }
    return xml + "</framelist>" + timelines + "</sequence>";
}

// A frame with every field set, different for each index.
inline TAnimatedFrame SampleFrame(int i) {
    // The remainders differ from field to field, so swapped fields tend to show. Index 5 gives x
    // 40, y 1, size 8 by 14, registration point (5, -2), opacity 0.5, and the anchors hand0 at (5,
    // 0) and hand1 at (6, 2).
    TAnimatedFrame f;
    f.name = ("frame" + std::to_string(i)).c_str();
    f.x = 8 * i;
    f.y = i % 4;
    f.width = 8 + i % 5;
    f.height = 16 - i % 3;
    f.regX = i % 7;
    f.regY = -(i % 3);
    const float transform[6] = {1.0f + 0.25f * float(i % 4), 0.5f, -0.5f, 1.0f, float(i), 2.0f};
    std::memcpy(f.transform, transform, sizeof transform);
    f.opacity = i % 2 ? 0.5f : 1.0f;
    // Indices divisible by three get no anchors, which covers the empty list.
    for (int a = 0; a < i % 3; ++a) {
        f.anchors.push_back({("hand" + std::to_string(a)).c_str(), a + i, 2 * a});
    }
    return f;
}

}  // namespace testing_animation
}  // namespace KS50
