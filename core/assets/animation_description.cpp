/*
 * Fills a TAnimationDescription from either of two forms: a parsed XML document or the bytes of a
 * chunk file. The XML side walks image, frames, timelines and script in that order; the chunk side
 * pulls fields in file order through TAnmReader, which checks each read against the bytes left,
 * and it yields no timelines. Both return false at the first thing they cannot do without, after
 * logging it, and leave the description partly filled. Frame maxima and XML timelines add to what
 * the description already holds, so each read needs a fresh one.
 */
#include "core/assets/animation_description.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/assets/animation.h"
#include "core/debug/log.h"
#include "core/script/script_number.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

// ---------------------------------------------------------------------------------------------
// XML

// A missing attribute reads as the empty text.
const char* Text(const TiXmlElement& element, const char* name) {
    // The returned text belongs to the element, so it must not be used after the document is gone.
    const char* value = element.Attribute(name);
    return value ? value : "";
}

// Decimal as atoi reads it, held to the int range (atoi itself is undefined past it); 0 when
// absent.
std::int32_t Decimal(const char* text, std::int32_t low, std::int32_t high, const char* use) {
    // strtoll stops at the first character that is not part of the number ("12px" gives 12) and
    // saturates on overflow, so a huge number still arrives here with the right sign.
    return ScriptInt(static_cast<double>(std::strtoll(text, nullptr, 10)), low, high, 0, use);
}

std::int32_t Int(const TiXmlElement& element, const char* name) {
    return Decimal(Text(element, name), INT32_MIN, INT32_MAX, name);
}

void LogMissing(const char* format, const TString& assetName) {
    Log(Format(format, assetName));
}

// Up to six numbers separated by spaces; those not given stay 0.
void ReadTransform(const char* text, float transform[6]) {
    // This also overwrites kNoTransform or an inherited transform, so "1 0 0 1" leaves 1, 0, 0, 1,
    // 0, 0 with nothing of the old values.
    std::fill(transform, transform + 6, 0.0f);
    const char* cursor = text;
    for (int i = 0; i < 6; ++i) {
        char* end = nullptr;
        const float value = std::strtof(cursor, &end);
        // strtof moves nothing when it finds no number, which happens at the end of the text and
        // at a word; both end the list.
        if (end == cursor) {
            break;
        }
        transform[i] = value;
        cursor = end;
    }
}

// The registration point and the transform carry over from the previous frame when absent.
TAnimatedFrame ReadFrame(const TiXmlElement& element, const TAnimatedFrame* previous) {
    TAnimatedFrame frame;
    if (previous) {
        frame.regX = previous->regX;
        frame.regY = previous->regY;
        std::copy(previous->transform, previous->transform + 6, frame.transform);
    }
    frame.name = Text(element, "name");
    frame.x = Int(element, "x");
    frame.y = Int(element, "y");
    frame.width = Int(element, "w");
    frame.height = Int(element, "h");
    // "regx" decides for the pair: "regy" alone is ignored, and "regx" alone sets regY to 0 rather
    // than keeping the previous frame's value.
    if (element.Attribute("regx")) {
        frame.regX = Int(element, "regx");
        frame.regY = Int(element, "regy");
    }
    // Opacity is not inherited: without "alpha" the frame has 1, whatever the frame before it had.
    const char* alpha = Text(element, "alpha");
    if (*alpha) {
        frame.opacity = static_cast<float>(std::atof(alpha));
    }
    // Attribute is asked directly because an empty "xform" differs from a missing one: it sets the
    // transform to zeros, while a missing one keeps the inherited values.
    if (const char* xform = element.Attribute("xform")) {
        ReadTransform(xform, frame.transform);
    }
    for (const TiXmlElement* anchor = element.FirstChildElement("anchor"); anchor;
         anchor = anchor->NextSiblingElement("anchor")) {
        frame.anchors.push_back({Text(*anchor, "name"), Int(*anchor, "x"), Int(*anchor, "y")});
    }
    return frame;
}

void ReadImageEntry(const TiXmlElement& image, TAnimationDescription& description) {
    // Without "regx" the description keeps the registration point it came with; the size and the
    // names below are overwritten in any case.
    if (image.Attribute("regx")) {
        description.imageRegX = Int(image, "regx");
        description.imageRegY = Int(image, "regy");
    }
    description.imageWidth = Int(image, "w");
    description.imageHeight = Int(image, "h");
    description.imageName = Text(image, "name");
    description.maskName = Text(image, "mask");
}

// The first of these attributes that is given decides what a key frame does.
struct TKeyFrameAction {
    const char* attribute;
    std::int32_t kind;
    // False resets the frame index to 0 even when the key frame also has a "frame" attribute.
    bool keepsFrame;
};
// Priority is the order of this table, not that of the attributes in the file: with both "comment"
// and "jumpto" given, the key frame is a jump. An empty attribute counts as not given.
constexpr TKeyFrameAction kKeyFrameActions[] = {
    {"jumpto", kKeyFrameJump, false},
    {"switchtotimeline", kKeyFrameSwitchTimeline, false},
    {"lua", kKeyFrameScript, true},
    {"comment", kKeyFrameComment, true},
};

// Stands in for the name of a timeline that has none.
constexpr char kMainTimeline[] = "main";
constexpr char kPauseTime[] = "pause";

// Starts as an empty key frame, becomes a shown one if "frame" is given, and then lets an action
// replace the kind. So frame="3" alone shows index 2, with lua="x" it is a script that keeps index
// 2, and with jumpto="a" it is a jump with index 0.
T2dKeyFrame ReadKeyFrame(const TiXmlElement& element) {
    T2dKeyFrame keyFrame;
    const char* frame = Text(element, "frame");
    if (*frame) {
        keyFrame.kind = kKeyFrameShow;
        // Counted from 1 in the file; the lowest number still has an index one below it.
        keyFrame.frame = Decimal(frame, INT32_MIN + 1, INT32_MAX, "key frame number") - 1;
    }
    keyFrame.name = Text(element, "name");
    for (const TKeyFrameAction& action : kKeyFrameActions) {
        const char* argument = Text(element, action.attribute);
        if (*argument) {
            keyFrame.kind = action.kind;
            keyFrame.argument = argument;
            if (!action.keepsFrame) {
                keyFrame.frame = 0;
            }
            break;
        }
    }
    // Without "time" the key frame keeps the marker kKeyFrameUseFrameTime and later takes the
    // timeline's frame time. A number is stored as it is, so "-1" means the same as "pause".
    const char* time = Text(element, "time");
    if (*time) {
        keyFrame.time = std::strcmp(time, kPauseTime) == 0
                            ? kKeyFramePause
                            : Decimal(time, INT32_MIN, INT32_MAX, "key frame time");
    }
    return keyFrame;
}

// ---------------------------------------------------------------------------------------------
// The chunk file

// Reads little-endian fields from the file's bytes and remembers the first failure.
class TAnmReader {
public:
    // The reader only points at the bytes, so they must outlive it.
    TAnmReader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    // Cannot wrap below zero, because offset_ moves only after a check that enough bytes are left.
    std::size_t Left() const { return size_ - offset_; }
    const TString& Failure() const { return failure_; }
    std::size_t FailedAt() const { return failedAt_; }

    bool Int(std::int32_t& value) {
        std::uint32_t bits = 0;
        if (!Bits(bits)) {
            return false;
        }
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    bool Float(float& value) {
        std::uint32_t bits = 0;
        if (!Bits(bits)) {
            return false;
        }
        // Copies the bit pattern; an assignment would convert the integer's value to a float
        // instead.
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool Skip(std::size_t count) {
        // Comparing with what is left, rather than adding count to offset_, cannot overflow for a
        // large count.
        if (Left() < count) {
            return Fail("the file ends early");
        }
        offset_ += count;
        return true;
    }
    // A length of 0 or less is the empty text.
    bool String(TString& text) {
        std::int32_t length = 0;
        if (!Int(length)) {
            return false;
        }
        if (length <= 0) {
            text = TString();
            return true;
        }
        // The length is positive here, so the cast keeps its value. On failure the length itself
        // has been consumed: with the length at byte 8, the failure is reported at byte 12.
        if (static_cast<std::size_t>(length) > Left()) {
            return Fail("a text runs past the end of the file");
        }
        text = TString(reinterpret_cast<const char*>(bytes_ + offset_), length);
        offset_ += static_cast<std::size_t>(length);
        return true;
    }
    bool Tag(const char* tag) {
        if (Left() < 4) {
            return Fail("the file ends early");
        }
        // A mismatch does not move the offset, so the failure position is where the tag was
        // expected.
        if (std::memcmp(bytes_ + offset_, tag, 4) != 0) {
            return Fail(Format("the tag %s is missing", tag));
        }
        offset_ += 4;
        return true;
    }
    // An optional tag at the end of the file: found tells whether it is there. Bytes after
    // the last record that are not the tag are left alone, but fewer than a tag's four are a
    // file cut short.
    bool OptionalTag(const char* tag, bool& found) {
        found = false;
        if (Left() == 0) {
            return true;
        }
        if (Left() < 4) {
            return Fail("the file ends early");
        }
        if (std::memcmp(bytes_ + offset_, tag, 4) == 0) {
            offset_ += 4;
            found = true;
        }
        return true;
    }
    // A count read from the file, held against what the records it announces need at least.
    bool Count(std::int32_t& count, std::size_t smallestRecord) {
        if (!Int(count)) {
            return false;
        }
        if (count < 0) {
            return Fail("a count is negative");
        }
        // Dividing avoids the overflow that count times record size could have. With 120 bytes
        // left and records of at least 12, a count up to 10 passes; this bounds what callers
        // allocate before they read the records.
        if (static_cast<std::size_t>(count) > Left() / smallestRecord) {
            return Fail("a count is larger than the file");
        }
        return true;
    }

private:
    bool Bits(std::uint32_t& bits) {
        if (Left() < 4) {
            return Fail("the file ends early");
        }
        const std::uint8_t* b = bytes_ + offset_;
        // Shifting bytes together gives the same value on any host byte order: 2C 01 00 00 becomes
        // 300. Each byte is widened to unsigned first, so the shift by 24 cannot run into a sign
        // bit.
        bits = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
               std::uint32_t(b[3]) << 24;
        offset_ += 4;
        return true;
    }
    bool Fail(const TString& what) {
        // Keeps the first message and its offset. The return value is false throughout, so a
        // caller can fail and return in one statement.
        if (failure_.IsEmpty()) {
            failure_ = what;
            failedAt_ = offset_;
        }
        return false;
    }

    const std::uint8_t* bytes_;
    std::size_t size_;
    // The next unread byte; it stays within 0 .. size_.
    std::size_t offset_ = 0;
    TString failure_;
    std::size_t failedAt_ = 0;
};

// The smallest records the chunk file can hold: a frame with an empty name and no anchors
// (six integers, the opacity from version 2 on, six floats, the name's length, the anchor
// count), and an anchor with an empty name.
constexpr std::size_t kSmallestFrame = 6 * 4 + 6 * 4 + 4 + 4;
constexpr std::size_t kSmallestAnchor = 4 + 4 + 4;
// Sixteen bytes after the image size that are present in version 1 only and are passed over.
constexpr std::size_t kSkippedImageFloats = 4 * 4;

// The order of the reads is the file's layout and must not change: registration point, rectangle,
// opacity, transform, name, anchors.
bool ReadAnmFrame(TAnmReader& in, std::int32_t version, TAnimatedFrame& frame) {
    std::int32_t anchorCount = 0;
    if (!(in.Int(frame.regX) && in.Int(frame.regY) && in.Int(frame.x) && in.Int(frame.y) &&
          in.Int(frame.width) && in.Int(frame.height))) {
        return false;
    }
    // Version 1 has no opacity field, so its frames keep the default of 1.
    if (version > 1 && !in.Float(frame.opacity)) {
        return false;
    }
    // All six values come from the file and replace the default marker, so a frame has no
    // transform only if the file itself stores kNoTransform in the first one.
    for (float& value : frame.transform) {
        if (!in.Float(value)) {
            return false;
        }
    }
    if (!in.String(frame.name) || !in.Count(anchorCount, kSmallestAnchor)) {
        return false;
    }
    // The count was checked against the bytes left, so a damaged file cannot ask for a huge list
    // here.
    frame.anchors.resize(static_cast<std::size_t>(anchorCount));
    for (TAnimationAnchor& anchor : frame.anchors) {
        if (!(in.Int(anchor.x) && in.Int(anchor.y) && in.String(anchor.name))) {
            return false;
        }
    }
    return true;
}

bool ReadAnm(TAnmReader& in, TAnimationDescription& description) {
    std::int32_t version = 0;
    // The && chain runs left to right and stops at the first failure, which keeps the reads in
    // file order. The four bytes after the tag are skipped unread.
    if (!(in.Tag(kAnmTagAnimation) && in.Skip(4) && in.Int(version) &&
          in.String(description.name) && in.String(description.source) && in.Tag(kAnmTagImage) &&
          in.Int(description.imageRegX) && in.Int(description.imageRegY) &&
          in.Int(description.imageWidth) && in.Int(description.imageHeight))) {
        return false;
    }
    if (version == 1 && !in.Skip(kSkippedImageFloats)) {
        return false;
    }
    std::int32_t frameCount = 0;
    // The version sets the smallest frame: 56 bytes in version 1, 60 after it with the opacity.
    // With 600 bytes left, version 2 may announce at most 10 frames.
    if (!(in.String(description.imageName) && in.String(description.maskName) &&
          in.Tag(kAnmTagFrames) && in.Count(frameCount, kSmallestFrame + (version > 1 ? 4 : 0)))) {
        return false;
    }
    description.frames.resize(static_cast<std::size_t>(frameCount));
    for (TAnimatedFrame& frame : description.frames) {
        if (!ReadAnmFrame(in, version, frame)) {
            return false;
        }
        description.widestFrame = std::max(description.widestFrame, frame.width);
        description.tallestFrame = std::max(description.tallestFrame, frame.height);
    }
    // A file that ends after its frames is complete; once the tag is there, though, the script
    // text must be readable or the whole read fails.
    if (!in.OptionalTag(kAnmTagScript, description.anmScriptTag)) {
        return false;
    }
    return !description.anmScriptTag || in.String(description.script);
}

}  // namespace

// Reads one timeline into an animation of its own, named "main" when it has no name. A missing
// "frametime" gives 0, so key frames without a time of their own then last 0 ms.
std::shared_ptr<TKeyFramedAnimation> ReadTimeline(const TiXmlElement& timeline) {
    const char* name = Text(timeline, "name");
    auto animation = std::make_shared<TKeyFramedAnimation>(*name ? name : kMainTimeline,
                                                           Int(timeline, "frametime"));
    TKeyFrameList& keyFrames = animation->GetKeyFrames();
    for (const TiXmlElement* element = timeline.FirstChildElement("keyframe"); element;
         element = element->NextSiblingElement("keyframe")) {
        keyFrames.PushBack(ReadKeyFrame(*element));
    }
    // Must follow the loop, since a jump may name a key frame further down. A jump to "loop", the
    // second key frame, becomes "1;loop".
    animation->ResolveJumps();
    return animation;
}

bool ReadXmlDescription(const TiXmlDocument& document, const TString& assetName, bool readScript,
                        TAnimationDescription& description) {
    // The first element is taken whatever its tag; only its children are looked up by name.
    const TiXmlElement* root = document.FirstChildElement();
    if (!root) {
        LogMissing("Animation %s does not contain a sequence node", assetName);
        return false;
    }
    description.name = Text(*root, "name");
    description.source = Text(*root, "source");
    const TiXmlElement* image = root->FirstChildElement("img");
    if (!image) {
        LogMissing("Animation %s does not contain an img node", assetName);
        return false;
    }
    ReadImageEntry(*image, description);
    const TiXmlElement* list = root->FirstChildElement("framelist");
    if (!list) {
        LogMissing("Animation %s does not contain a framelist node", assetName);
        return false;
    }
    std::vector<TAnimatedFrame>& frames = description.frames;
    frames.clear();
    for (const TiXmlElement* element = list->FirstChildElement("frame"); element;
         element = element->NextSiblingElement("frame")) {
        // ReadFrame finishes before push_back can move the vector's storage, so the pointer to the
        // previous frame is still valid while it is used.
        frames.push_back(ReadFrame(*element, frames.empty() ? nullptr : &frames.back()));
        description.widestFrame = std::max(description.widestFrame, frames.back().width);
        description.tallestFrame = std::max(description.tallestFrame, frames.back().height);
    }
    if (frames.empty()) {
        LogMissing("Animation %s does not contain any frames!", assetName);
        return false;
    }
    // Timelines are optional: without any, the list gains nothing and the read still succeeds.
    for (const TiXmlElement* timeline = root->FirstChildElement("timeline"); timeline;
         timeline = timeline->NextSiblingElement("timeline")) {
        description.timelines.push_back(ReadTimeline(*timeline));
    }
    if (readScript) {
        if (const TiXmlElement* script = root->FirstChildElement("script")) {
            const char* attribute = Text(*script, "luascript");
            const char* text = script->GetText();
            // The attribute wins over the element's own text. GetText returns null when the
            // element does not start with text, hence the last fallback to an empty script.
            description.script = *attribute ? attribute : text ? text : "";
        }
    }
    return true;
}

bool ReadAnmDescription(const std::uint8_t* bytes, std::size_t size, const TString& assetName,
                        TAnimationDescription& description) {
    TAnmReader in(bytes, size);
    if (ReadAnm(in, description)) {
        return true;
    }
    // The reader has kept what failed first and at which byte, so the log points to the spot in
    // the file.
    Log(Format("Animation %s: %s (byte %d)", assetName, in.Failure(),
               static_cast<int>(in.FailedAt())));
    return false;
}

}  // namespace KS50
