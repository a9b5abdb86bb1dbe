/*
 * These tests check that animation descriptions, in XML or in the binary .anm form, become the
 * same frames, timelines and script, and that damaged input fails with a log line instead of
 * reading out of bounds. Some call the readers directly on text or bytes; others write a file
 * under "user:anim/" and load a texture from it, which also covers name resolution and the default
 * animation. The .anm files are reached through a texture only while the setting
 * `animreadoldscript` is on, so tests that need them switch it on before loading.
 */
#include "core/assets/animation_description.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/assets/animated_texture.h"
#include "core/assets/animation.h"
#include "core/settings/settings.h"
#include "core/settings/xml_document.h"
#include "tests/core/assets/description_writer.h"
#include "tests/core/render/atlas_fixture.h"

namespace KS50 {
namespace testing_atlas {
namespace {

using testing_animation::MakeAnm;
using testing_animation::MakeXml;
using testing_animation::SampleFrame;
using testing_animation::TAnmBytes;
using testing_animation::TDescriptionHeader;

// Stored in the first transform element to say that a frame has no transform at all, which differs
// from a transform of six zeros.
constexpr float kNone = TAnimatedFrame::kNoTransform;

// Description files in "user:anim/" and textures loaded from them, with the setting
// `animreadoldscript` as each test asks.
class AnimationDescriptionTest : public TAtlasTest {
protected:
    // Each test starts and ends with the setting off, so a test that turns it on cannot change the
    // outcome of the next one.
    void SetUp() override {
        TAtlasTest::SetUp();
        ReadOldFiles(false);
    }
    void TearDown() override {
        ReadOldFiles(false);
        TAtlasTest::TearDown();
    }

    // The new value is stored first and ForgetAnimReadOldScript called after it, so that the next
    // look at the setting finds the new value. Tests rely on this to switch in the middle of a
    // run.
    static void ReadOldFiles(bool on) {
        TSettings::Set("animreadoldscript", on ? "1" : "0");
        ForgetAnimReadOldScript();
    }

    // The file is written before the load is asked for, and the load state can be checked as soon
    // as this returns. A broken file still gives a texture, in the failed state.
    std::shared_ptr<TAnimatedTexture> Load(const std::string& file, const std::string& bytes) {
        WriteUserFile("anim/" + file, bytes);
        return LoadAnimatedTexture(("user:anim/" + file).c_str(), true);
    }

    // Reads a description from XML text, the way the texture reads its file.
    static bool ReadXmlText(const std::string& xml, TAnimationDescription& description,
                            bool readScript = false) {
        TiXmlDocument document;
        ParseString(document, xml.c_str());
        return ReadXmlDescription(document, "test.xml", readScript, description);
    }

    // Counts occurrences of the text in the whole log so far, not lines. A test that expects the
    // same message more than once therefore has to compare with the count taken before.
    int CountInLog(const std::string& text) const {
        const std::string log = LogText();
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
};

// A failed ASSERT here leaves only this helper, not the test that called it. The sizes are
// asserted before the loops because the elements are then indexed in step. Transforms are compared
// exactly, with no tolerance.
void ExpectSameFrames(const std::vector<TAnimatedFrame>& actual,
                      const std::vector<TAnimatedFrame>& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const TAnimatedFrame& a = actual[i];
        const TAnimatedFrame& e = expected[i];
        EXPECT_EQ(a.name, e.name) << what << i;
        EXPECT_EQ(std::vector<int>({a.x, a.y, a.width, a.height, a.regX, a.regY}),
                  std::vector<int>({e.x, e.y, e.width, e.height, e.regX, e.regY}))
            << what << i;
        EXPECT_EQ(std::vector<float>(a.transform, a.transform + 6),
                  std::vector<float>(e.transform, e.transform + 6))
            << what << i;
        EXPECT_FLOAT_EQ(a.opacity, e.opacity) << what << i;
        ASSERT_EQ(a.anchors.size(), e.anchors.size()) << what << i;
        for (size_t k = 0; k < e.anchors.size(); ++k) {
            EXPECT_EQ(a.anchors[k].name, e.anchors[k].name) << what << i;
            EXPECT_EQ(a.anchors[k].x, e.anchors[k].x) << what << i;
            EXPECT_EQ(a.anchors[k].y, e.anchors[k].y) << what << i;
        }
    }
}

// Only the hot spot and the transform pass from one frame to the next. Position, opacity and
// anchors start afresh: the third frame has no x and gets 0, has an empty alpha and gets 1, and
// has none of the two anchors before it.
TEST_F(AnimationDescriptionTest, XmlFramesCarryOverWhatTheyLeaveOut) {
    TAnimationDescription d;
    ASSERT_TRUE(ReadXmlText(
        "<sequence name=\"hero\" source=\"sketch\">"
        "<img name=\"hero.png\" mask=\"hero_mask.png\" regx=\"7\" regy=\"8\" w=\"64\" h=\"48\"/>"
        "<framelist>"
        "<frame name=\"a\" x=\"1\" y=\"2\" w=\"10\" h=\"20\"/>"
        "<frame x=\"11\" w=\"12\" h=\"9\" regx=\"3\" regy=\"4\" xform=\"1 2 3\" alpha=\"0.5\">"
        "  <anchor name=\"hand\" x=\"5\" y=\"6\"/><anchor name=\"foot\" x=\"-1\" y=\"9\"/></frame>"
        "<frame w=\"30\" h=\"5\" alpha=\"\"/>"
        "<frame regx=\"9\" xform=\"\"/>"
        "<frame xform=\"2 0 0 2 4 5\"/>"
        "</framelist></sequence>",
        d));
    EXPECT_EQ(d.name, TString("hero"));
    EXPECT_EQ(d.source, TString("sketch"));
    EXPECT_EQ(d.imageName, TString("hero.png"));
    EXPECT_EQ(d.maskName, TString("hero_mask.png"));
    // The image's own registration point is stored apart and is not a starting value for the
    // frames: the first frame, which names none, still gets 0, 0.
    EXPECT_EQ(std::vector<int>({d.imageRegX, d.imageRegY, d.imageWidth, d.imageHeight}),
              std::vector<int>({7, 8, 64, 48}));
    // The two maxima are taken separately and may come from different frames: the width 30 from
    // the third, the height 20 from the first. The image's 64 by 48 plays no part.
    EXPECT_EQ(d.widestFrame, 30);
    EXPECT_EQ(d.tallestFrame, 20);

    struct TExpected {
        const char* what;
        int regX, regY;
        float transform[6];
        float opacity;
        size_t anchors;
    };
    // The rows follow the frames in the XML. An attribute left out and an empty one are different:
    // without xform the previous transform is kept, while an empty xform sets six zeros, which is
    // neither the previous transform nor the mark for none.
    const TExpected expected[] = {
        {"the first frame: no hot spot, no transform", 0, 0, {kNone, 0, 0, 0, 0, 0}, 1.0f, 0},
        {"its own hot spot, a partial transform", 3, 4, {1, 2, 3, 0, 0, 0}, 0.5f, 2},
        {"both carried over, empty alpha", 3, 4, {1, 2, 3, 0, 0, 0}, 1.0f, 0},
        {"regx alone takes regy as 0, empty xform", 9, 0, {0, 0, 0, 0, 0, 0}, 1.0f, 0},
        {"a whole transform", 9, 0, {2, 0, 0, 2, 4, 5}, 1.0f, 0},
    };
    ASSERT_EQ(d.frames.size(), std::size(expected));
    for (size_t i = 0; i < d.frames.size(); ++i) {
        const TAnimatedFrame& f = d.frames[i];
        const TExpected& e = expected[i];
        EXPECT_EQ(f.regX, e.regX) << e.what;
        EXPECT_EQ(f.regY, e.regY) << e.what;
        EXPECT_EQ(std::vector<float>(f.transform, f.transform + 6),
                  std::vector<float>(e.transform, e.transform + 6))
            << e.what;
        EXPECT_FLOAT_EQ(f.opacity, e.opacity) << e.what;
        EXPECT_EQ(f.anchors.size(), e.anchors) << e.what;
    }
    EXPECT_EQ(d.frames[0].name, TString("a"));
    EXPECT_EQ(std::vector<int>({d.frames[0].x, d.frames[0].y, d.frames[2].x}),
              std::vector<int>({1, 2, 0}));
    EXPECT_EQ(d.frames[1].anchors[1].name, TString("foot"));
    EXPECT_EQ(d.frames[1].anchors[1].x, -1);
    EXPECT_EQ(d.frames[1].anchors[1].y, 9);
}

// The frame attribute counts from 1 and is stored as an index from 0, so "2" becomes 1. Jumps and
// timeline switches drop it and store 0, while script and comment key frames keep it.
TEST_F(AnimationDescriptionTest, KeyFrameKinds) {
    TiXmlDocument document;
    ParseString(document,
                "<timeline frametime=\"40\">"
                "<keyframe frame=\"2\" name=\"start\"/>"
                "<keyframe frame=\"3\" jumpto=\"start\"/>"
                "<keyframe frame=\"2\" lua=\"go()\" time=\"70\"/>"
                "<keyframe frame=\"1\" time=\"pause\"/>"
                "<keyframe frame=\"4\" switchtotimeline=\"run\" lua=\"ignored()\"/>"
                "<keyframe frame=\"4\" comment=\"here\"/>"
                "<keyframe time=\"120\"/>"
                "<keyframe jumpto=\"2\"/>"
                "<keyframe frame=\"0\"/>"
                "</timeline>");
    std::shared_ptr<TKeyFramedAnimation> timeline = ReadTimeline(*document.RootElement());
    // A timeline without a name gets the name "main".
    EXPECT_EQ(timeline->GetName(), TString("main"));
    EXPECT_EQ(timeline->GetFrameTime(), 40);

    struct TExpected {
        const char* what;
        int32_t kind, frame, time;
        const char* argument;
    };
    // A jump to a name stores "0;start", while a jump to a number stores just the number's text.
    // For the duration only shown frames and the empty key frame count: 40 + 0 + 120 + 40 = 200
    // ms. The script key frame adds nothing, even though it has a time of 70.
    const TExpected expected[] = {
        {"frame", kKeyFrameShow, 1, kKeyFrameUseFrameTime, ""},
        {"frame and jumpto: a jump to frame 0", kKeyFrameJump, 0, kKeyFrameUseFrameTime, "0;start"},
        {"frame and lua keep the frame", kKeyFrameScript, 1, 70, "go()"},
        {"pause", kKeyFrameShow, 0, kKeyFramePause, ""},
        {"the first action given decides", kKeyFrameSwitchTimeline, 0, kKeyFrameUseFrameTime,
         "run"},
        {"comment keeps the frame", kKeyFrameComment, 3, kKeyFrameUseFrameTime, "here"},
        {"no frame", kKeyFrameNoFrame, 0, 120, ""},
        {"a numeric target", kKeyFrameJump, 0, kKeyFrameUseFrameTime, "2"},
        {"frame 0 is kept as read", kKeyFrameShow, -1, kKeyFrameUseFrameTime, ""},
    };
    const TKeyFrameList& keyFrames = timeline->GetKeyFrames();
    ASSERT_EQ(keyFrames.GetCount(), int(std::size(expected)));
    for (int i = 0; i < keyFrames.GetCount(); ++i) {
        const TExpected& e = expected[size_t(i)];
        EXPECT_EQ(keyFrames[i].kind, e.kind) << e.what;
        EXPECT_EQ(keyFrames[i].frame, e.frame) << e.what;
        EXPECT_EQ(keyFrames[i].time, e.time) << e.what;
        EXPECT_EQ(keyFrames[i].argument, TString(e.argument)) << e.what;
    }
    EXPECT_EQ(keyFrames[0].name, TString("start"));
    // Shown frames at 40 ms, the pause 0, the empty key frame 120 ms.
    EXPECT_FLOAT_EQ(timeline->GetDuration(), 0.04f + 0.12f + 0.04f);
}

// Numbers past the int range are held to it: atoi would be undefined there, and the frame
// counted from 1 must still have an index below it.
TEST_F(AnimationDescriptionTest, KeyFrameNumbersPastTheIntRangeAreHeldToIt) {
    TiXmlDocument document;
    ParseString(document,
                "<timeline frametime=\"99999999999\">"
                "<keyframe frame=\"-2147483648\" time=\"-99999999999\"/>"
                "<keyframe frame=\"99999999999\" time=\"4294967296\"/>"
                "<keyframe frame=\"-99999999999999999999\" time=\"2147483647\"/>"
                "</timeline>");
    std::shared_ptr<TKeyFramedAnimation> timeline = ReadTimeline(*document.RootElement());
    EXPECT_EQ(timeline->GetFrameTime(), INT32_MAX);
    const TKeyFrameList& keyFrames = timeline->GetKeyFrames();
    ASSERT_EQ(keyFrames.GetCount(), 3);
    // The limit is applied to the number read and again when 1 is taken off. The largest frame
    // becomes INT32_MAX and then INT32_MAX - 1; the smallest is already INT32_MIN and stays there
    // instead of wrapping round to a large positive index.
    const std::int32_t frames[] = {INT32_MIN, INT32_MAX - 1, INT32_MIN};
    // The time 4294967296 is 2^32, which would turn into 0 if only the low 32 bits were kept.
    // 2147483647 is the largest value that fits and passes unchanged.
    const std::int32_t times[] = {INT32_MIN, INT32_MAX, INT32_MAX};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(keyFrames[i].frame, frames[i]) << i;
        EXPECT_EQ(keyFrames[i].time, times[i]) << i;
    }
    // The negative time of the first key frame adds nothing; the other two add INT32_MAX
    // milliseconds each. The sum is larger than an int can hold, so it must not be formed in int
    // milliseconds.
    EXPECT_FLOAT_EQ(timeline->GetDuration(), 2 * (INT32_MAX / 1000.0f));

    TAnimationDescription d;
    ASSERT_TRUE(
        ReadXmlText("<s><img w=\"99999999999\" h=\"-99999999999\"/><framelist>"
                    "<frame x=\"4294967297\" w=\"99999999999\"/></framelist></s>",
                    d));
    // The same limits hold for the image and frame attributes. The x of 4294967297 is 2^32 + 1 and
    // would come out as a believable 1 if it wrapped.
    EXPECT_EQ(d.imageWidth, INT32_MAX);
    EXPECT_EQ(d.imageHeight, INT32_MIN);
    EXPECT_EQ(d.frames[0].x, INT32_MAX);
    EXPECT_EQ(d.widestFrame, INT32_MAX);
}

TEST_F(AnimationDescriptionTest, TimelinesAreKeptByNameWithTheTextureAsOwner) {
    WriteImage("anim/walk.png", MakeTagged(40, 20, 1));
    std::shared_ptr<TAnimatedTexture> walk = Load(
        "walk.xml",
        "<sequence><img name=\"walk.png\"/><framelist>"
        "<frame x=\"0\" w=\"20\" h=\"20\"/><frame x=\"20\" w=\"20\" h=\"20\"/></framelist>"
        "<timeline name=\"step\" frametime=\"10\"><keyframe frame=\"1\"/></timeline>"
        "<timeline frametime=\"30\"><keyframe frame=\"2\"/><keyframe frame=\"1\"/></timeline>"
        "<timeline name=\"step\" frametime=\"20\"><keyframe frame=\"9\"/><keyframe frame=\"0\"/>"
        "<keyframe frame=\"2\"/></timeline>"
        "</sequence>");
    ASSERT_TRUE(walk);
    ASSERT_EQ(walk->GetLoadState(), kAssetLoaded);
    const TAnimationMap& animations = walk->GetFrameData().animations;
    // Three timelines but two names: the second "step" takes the place of the first, and the
    // unnamed one is kept as "main".
    ASSERT_EQ(animations.size(), 2u);
    std::shared_ptr<TKeyFramedAnimation> step = walk->GetAnimation("step");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->GetFrameTime(), 20);  // the later timeline of a name replaces the earlier
    EXPECT_EQ(step->GetTexture(), walk);
    ASSERT_TRUE(walk->GetAnimation("main"));
    // Two frames at 30 ms each.
    EXPECT_FLOAT_EQ(walk->GetAnimation("main")->GetDuration(), 0.06f);
    // Timeline names are case-sensitive.
    EXPECT_FALSE(walk->GetAnimation("Step"));

    // Frames outside the table are kept as read, and the timeline is reported once.
    EXPECT_EQ(step->GetKeyFrames()[0].frame, 8);
    EXPECT_EQ(step->GetKeyFrames()[1].frame, -1);
    // The later "step" has two bad frames, 9 and 0, in a table of two, yet it logs one line. The
    // frames of "main" are both inside the table, so it logs none.
    EXPECT_EQ(CountInLog("timeline step names frame"), 1);
    EXPECT_EQ(CountInLog("timeline main names frame"), 0);
}

TEST_F(AnimationDescriptionTest, WithoutTimelinesEveryFrameShowsInMainAt50Ms) {
    WriteImage("anim/run.png", MakeTagged(30, 10, 2));
    const std::string name =
        WriteAnimation("run", "run.png", {{0, 0, 10, 10}, {10, 0, 10, 10}, {20, 0, 10, 10}});
    std::shared_ptr<TAnimatedTexture> run = LoadAnimatedTexture(name.c_str(), true);
    ASSERT_TRUE(run);
    // The description holds no timeline, so the one entry is the animation the load itself makes.
    // It shows the frames in table order, and three frames at 50 ms give 0.15 seconds.
    ASSERT_EQ(run->GetFrameData().animations.size(), 1u);
    std::shared_ptr<TKeyFramedAnimation> main = run->GetAnimation("main");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->GetFrameTime(), 50);
    EXPECT_FLOAT_EQ(main->GetDuration(), 0.15f);
    EXPECT_EQ(main->GetTexture(), run);
    ASSERT_EQ(main->GetKeyFrames().GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const T2dKeyFrame& keyFrame = main->GetKeyFrames()[i];
        EXPECT_EQ(keyFrame.kind, kKeyFrameShow);
        EXPECT_EQ(keyFrame.frame, i);
        EXPECT_EQ(keyFrame.time, kKeyFrameUseFrameTime);
    }
    EXPECT_EQ(run->GetFrameHotSpot(2), TVec2(1, 2));
    // An index one past the end or below 0 gives the zero point, so a hidden texture can be asked
    // for its hot spot too.
    EXPECT_EQ(run->GetFrameHotSpot(3), TVec2(0, 0));
    EXPECT_EQ(run->GetFrameHotSpot(-1), TVec2(0, 0));
}

TEST_F(AnimationDescriptionTest, TheScriptElementIsReadOnlyWithTheSetting) {
    // An empty img and a single empty frame are enough for a valid description, so the cases
    // differ in nothing but the script.
    const std::string base = "<s><img/><framelist><frame/></framelist>";
    struct TCase {
        std::string script;
        bool readScript;
        const char* expected;
    };
    // A luascript attribute with text wins over the element's own text, and an empty one falls
    // back to it. With reading switched off the element is skipped without failing the
    // description.
    const TCase cases[] = {
        {"<script luascript=\"a()\">b()</script>", true, "a()"},
        {"<script luascript=\"\">b()</script>", true, "b()"},
        {"<script>b()</script>", false, ""},
    };
    for (const TCase& c : cases) {
        TAnimationDescription d;
        ASSERT_TRUE(ReadXmlText(base + c.script + "</s>", d, c.readScript));
        EXPECT_EQ(d.script, TString(c.expected)) << c.script;
    }
}

TEST_F(AnimationDescriptionTest, AnmFilesOfBothVersionsReadLikeTheirXmlTwin) {
    // Without the setting the .anm names would not resolve and Load would return null for them.
    ReadOldFiles(true);
    WriteImage("anim/hero.png", MakeTagged(64, 32, 3));
    TDescriptionHeader header;
    for (int version : {1, 2}) {
        std::vector<TAnimatedFrame> frames;
        for (int i = 0; i < 7; ++i) {
            frames.push_back(SampleFrame(i));
            if (version == 1) {
                // The XML twin is made from the same frames. Setting the opacity to 1 here, the
                // value a version 1 file is read back with, keeps all three sets of frames
                // comparable.
                frames.back().opacity = 1.0f;  // version 1 stores none
            }
        }
        // The version and the format are both part of the file name, so the four descriptions are
        // four separate assets.
        const std::string stem = "v" + std::to_string(version);
        std::shared_ptr<TAnimatedTexture> xml = Load(stem + "xml.xml", MakeXml(header, frames));
        std::shared_ptr<TAnimatedTexture> anm =
            Load(stem + "anm.anm", MakeAnm(version, header, frames));
        ASSERT_TRUE(xml && anm);
        ASSERT_EQ(anm->GetLoadState(), kAssetLoaded) << LogText();
        // The two readers are compared with each other and then with the source frames, so a
        // mistake that both readers share is found as well.
        ExpectSameFrames(anm->GetFrames(), xml->GetFrames(), stem.c_str());
        ExpectSameFrames(anm->GetFrames(), frames, stem.c_str());
        for (TAnimatedTexture* texture : {xml.get(), anm.get()}) {
            const TAnimatedTextureData& d = texture->GetFrameData();
            EXPECT_EQ(d.name, TString("hero"));
            EXPECT_EQ(d.source, TString("drawn by hand"));
            EXPECT_EQ(std::vector<int>({d.imageRegX, d.imageRegY, d.imageWidth, d.imageHeight,
                                        d.widestFrame, d.tallestFrame}),
                      std::vector<int>({5, 6, 64, 32, 12, 16}));
            ASSERT_TRUE(texture->GetAnimation("main"));
            // Neither file has a timeline, so the default animation is made: seven frames at 50 ms
            // are 0.35 seconds.
            EXPECT_FLOAT_EQ(texture->GetAnimation("main")->GetDuration(), 0.35f);
        }
        // The frames are drawn from the sheet the file names.
        anm->SetFrame(3);
        EXPECT_EQ(anm->GetWidth(), frames[3].width);
        EXPECT_TRUE(anm->GetCurrentFrameTexture());
    }
}

TEST_F(AnimationDescriptionTest, TheAnmScriptTagAloneStopsTheDefaultAnimation) {
    ReadOldFiles(true);
    WriteImage("anim/hero.png", MakeTagged(64, 32, 3));
    TDescriptionHeader header;
    // A frame name that contains the tag's letters must not pass for a script. The tag counts only
    // where the reader arrives after the last frame, so a search through the file's bytes would be
    // wrong.
    TAnimatedFrame named = SampleFrame(1);
    named.name = "ends in SCRP";  // the last bytes of the file spell the tag
    std::shared_ptr<TAnimatedTexture> plain = Load("plain.anm", MakeAnm(2, header, {named}));
    std::shared_ptr<TAnimatedTexture> scripted =
        Load("scripted.anm", MakeAnm(2, header, {named}, "setup()"));
    ASSERT_TRUE(plain && scripted);
    ASSERT_EQ(scripted->GetLoadState(), kAssetLoaded);
    // Without a script the texture gets its default "main". With one, the text is stored and no
    // default is made, so code that expects "main" must allow for its absence in such files.
    EXPECT_TRUE(plain->GetAnimation("main"));
    EXPECT_EQ(plain->GetFrameData().script, TString());
    EXPECT_FALSE(scripted->GetAnimation("main"));
    EXPECT_EQ(scripted->GetFrameData().script, TString("setup()"));
}

TEST_F(AnimationDescriptionTest, AnmFilesCutAnywhereFailWithALogLine) {
    TDescriptionHeader header;
    std::vector<TAnimatedFrame> frames = {SampleFrame(2), SampleFrame(5)};
    const std::string whole = MakeAnm(2, header, frames, "setup()");
    // The script is an optional part at the end, so a file cut exactly before it is complete. That
    // is the one shorter length that must read successfully.
    const size_t withoutScript = MakeAnm(2, header, frames).size();
    int failures = 0;
    for (size_t length = 0; length < whole.size(); ++length) {
        // Exactly the bytes kept, so reading past them is caught by the sanitizers.
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + long(length));
        // At length 0 the vector is empty and its data pointer may be null, so the reader has to
        // check the size before it touches the bytes.
        TAnimationDescription d;
        const bool read = ReadAnmDescription(cut.data(), cut.size(), "cut.anm", d);
        EXPECT_EQ(read, length == withoutScript) << length;
        failures += !read;
    }
    // Each failed read writes exactly one line with this prefix: a second line for the same cut
    // would break the count just as a silent failure would.
    EXPECT_EQ(CountInLog("Animation cut.anm: "), failures);

    // Through the texture: the load fails.
    ReadOldFiles(true);
    // Half of the file is well short of the length that reads, so the texture must end in the
    // failed state while the pointer itself is still given out.
    std::shared_ptr<TAnimatedTexture> cut = Load("cut.anm", whole.substr(0, whole.size() / 2));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetLoadState(), kAssetFailed);
}

TEST_F(AnimationDescriptionTest, AnmCountsAreHeldAgainstTheBytesLeft) {
    TDescriptionHeader header;
    // A description without frames ends in its four-byte frame count. Cutting that off lets each
    // case below append a count of its own.
    const std::string head = MakeAnm(2, header, {}).substr(0, MakeAnm(2, header, {}).size() - 4);
    TAnmBytes oneFrame;
    testing_animation::WriteAnmFrame(oneFrame, 2, SampleFrame(0));
    // The frame's bytes without its anchor count: six integers, opacity, transform, name.
    const std::string frameHead = oneFrame.bytes.substr(0, oneFrame.bytes.size() - 4);
    struct TCase {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // A count must be checked against the bytes that remain before room is made for it; 0x7FFFFFFF
    // frames would otherwise ask for a vast block of memory. The third case is the tight one: it
    // claims two frames and holds one. The tag cases replace four letters by four others, so the
    // rest of the file stays in place and the tag alone is wrong.
    const TCase cases[] = {
        {"a huge frame count", head + TAnmBytes().Int(0x7FFFFFFF).bytes,
         "a count is larger than the file"},
        {"a negative frame count", head + TAnmBytes().Int(-1).bytes, "a count is negative"},
        {"one frame more than the bytes hold", head + TAnmBytes().Int(2).bytes + oneFrame.bytes,
         "a count is larger than the file"},
        {"a huge anchor count",
         head + TAnmBytes().Int(1).bytes + frameHead + TAnmBytes().Int(0x10000000).bytes,
         "a count is larger than the file"},
        {"a huge text", "ANIM" + TAnmBytes().Int(0).Int(2).Int(0x7FFFFFF0).bytes,
         "a text runs past the end of the file"},
        {"no ANIM", "ANIX" + head.substr(4), "the tag ANIM is missing"},
        {"no IMGN", std::string(head).replace(head.find("IMGN"), 4, "IMGX"),
         "the tag IMGN is missing"},
        {"no FRMS", std::string(head).replace(head.find("FRMS"), 4, "FRMX"),
         "the tag FRMS is missing"},
    };
    for (const TCase& c : cases) {
        const std::string message = std::string("Animation bad.anm: ") + c.message;
        // Three cases expect the same message and the log keeps the earlier ones, so only the
        // increase by one shows that this case logged it.
        const int before = CountInLog(message);
        TAnimationDescription d;
        EXPECT_FALSE(ReadAnmDescription(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                        c.bytes.size(), "bad.anm", d))
            << c.what;
        EXPECT_EQ(CountInLog(message), before + 1) << c.what;
        // A refused file may leave the frame it had begun or finished, but the list must not have
        // been sized by the count the file claims.
        EXPECT_LE(d.frames.size(), 1u) << c.what;
    }
    // A negative text length is the empty text.
    const std::string emptyName = "ANIM" + TAnmBytes().Int(0).Int(2).Int(-5).bytes;
    TAnimationDescription d;
    // The length -5 is accepted as an empty text, so the read goes on and fails at the next field,
    // where the bytes run out. The message is therefore about the early end and not about a text
    // running too far.
    EXPECT_FALSE(ReadAnmDescription(reinterpret_cast<const std::uint8_t*>(emptyName.data()),
                                    emptyName.size(), "short.anm", d));
    EXPECT_EQ(CountInLog("Animation short.anm: the file ends early"), 1);
}

TEST_F(AnimationDescriptionTest, AnmNamesReachTheReaderOnlyWithTheSetting) {
    WriteImage("anim/hero.png", MakeTagged(64, 32, 3));
    WriteUserFile("anim/old.anm", MakeAnm(2, TDescriptionHeader(), {SampleFrame(1)}));
    // With the setting off the file is as good as absent, whether it is named with its extension,
    // without it, or with options in another letter case.
    for (const char* name : {"user:anim/old.anm", "user:anim/old", "user:anim/OLD?alpha"}) {
        EXPECT_EQ(ResolveAnimationFile(name), TString()) << name;
        EXPECT_FALSE(LoadAnimatedTexture(name, true)) << name;
    }
    ReadOldFiles(true);
    // The resolved name is in lower case and has the extension added before the options, which are
    // kept.
    EXPECT_EQ(ResolveAnimationFile("user:anim/OLD?alpha"), TString("user:anim/old.anm?alpha"));
    for (const char* name : {"user:anim/old.anm", "user:anim/old"}) {
        EXPECT_EQ(ResolveAnimationFile(name), TString("user:anim/old.anm")) << name;
        std::shared_ptr<TAnimatedTexture> old = LoadAnimatedTexture(name, true);
        ASSERT_TRUE(old) << name;
        EXPECT_EQ(old->GetLoadState(), kAssetLoaded) << name;
        EXPECT_EQ(old->GetFrameCount(), 1) << name;
    }
    // The XML description still comes first.
    WriteUserFile("anim/old.xml", MakeXml(TDescriptionHeader(), {SampleFrame(1), SampleFrame(2)}));
    // For a bare name .xml is tried before .anm, so the setting only adds a fallback and cannot
    // hide a newer XML description.
    EXPECT_EQ(ResolveAnimationFile("user:anim/old"), TString("user:anim/old.xml"));
}

}  // namespace
}  // namespace testing_atlas
}  // namespace KS50
