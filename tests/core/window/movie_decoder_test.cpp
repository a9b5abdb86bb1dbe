// The movie reader on clips made by the test: headers it refuses, frames in order to the end
// of the stream, and damaged files (cut, overwritten, refused packets, other streams).
#include "core/window/movie_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/text/format.h"
#include "core/window/yuv_picture.h"
#include "tests/core/window/theora_clips.h"
#include "tools/vorbis_writer.h"

namespace KS50::test {
namespace {

// Frame n is flat with luma 40 + 30 n, so the order of decoded frames shows in their colour.
TYuv FrameNumbered(int frame, int, int) {
    return TYuv{std::uint8_t(40 + 30 * frame), 128, 128};
}

class MovieDecoderTest : public ::testing::Test {
protected:
    void TearDown() override { ClearFileIndex(); }

    // Registers the bytes as a file and opens it; the frame rate.
    float Open(const std::string& bytes) {
        files_.push_back(bytes);
        const TString name = Format("movie%d.ogv", int(files_.size()));
        RegisterMemoryFile(name, files_.back().data(), files_.back().size());
        return decoder_.Open(name);
    }

    // Decodes to the end; the luma at the picture's top-left of every frame in order.
    std::vector<int> PlayToEnd() {
        std::vector<int> lumas;
        for (int guard = 0; guard < 1000; ++guard) {
            const yuv_buffer& frame = decoder_.DecodeFrame();
            if (frame.y_stride == 0) {
                return lumas;
            }
            TYuvPicture picture;
            EXPECT_TRUE(decoder_.GetPicture(&picture));
            lumas.push_back(
                picture.planes[0][picture.pictureY * picture.strides[0] + picture.pictureX]);
        }
        ADD_FAILURE() << "the stream never ended";
        return lumas;
    }

    std::vector<std::string> files_;  // registered memory files must outlive their use
    TMovieDecoder decoder_;
};

TEST_F(MovieDecoderTest, OpensAtTheClipsFrameRateAndPlaysEveryFrameInOrderThenEndsForGood) {
    TClipOptions options;
    options.frames = 4;
    options.fpsNumerator = 30000;
    options.fpsDenominator = 1001;
    options.colour = FrameNumbered;
    EXPECT_FLOAT_EQ(Open(MakeTheoraClip(options)), 30000.0f / 1001.0f);
    EXPECT_EQ(decoder_.GetFrameWidth(), 32);
    EXPECT_EQ(decoder_.GetFrameHeight(), 24);
    EXPECT_EQ(PlayToEnd(), (std::vector<int>{40, 70, 100, 130}));
    EXPECT_EQ(decoder_.DecodeFrame().y_stride, 0);
    TYuvPicture picture;
    EXPECT_FALSE(decoder_.GetPicture(&picture));
}

TEST_F(MovieDecoderTest, RefusesFilesWithoutAUsableTheoraStream) {
    auto clipWith = [](std::function<void(std::vector<unsigned char>&)> patch) {
        TClipOptions options;
        options.patchHeader = std::move(patch);
        return MakeTheoraClip(options);
    };
    auto picture = [](int width, int macroblocks) {
        return [=](std::vector<unsigned char>& h) {
            PutBigEndian(h, kHeaderMacroblocksWide, 2, std::uint32_t(macroblocks));
            PutBigEndian(h, kHeaderPictureWidth, 3, std::uint32_t(width));
        };
    };
    const std::string clip = MakeTheoraClip(TClipOptions());
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"not Ogg", std::string(5000, 'x')},
        {"Vorbis only", vorbis_writer::Encode(std::vector<int16_t>(4410, 0), 1, 44100)},
        {"cut inside the headers", clip.substr(0, 200)},
        {"empty picture", clipWith([](std::vector<unsigned char>& h) {
             PutBigEndian(h, kHeaderPictureHeight, 3, 0);
         })},
        {"picture wider than a texture", clipWith(picture(2049, 129))},
        {"encoded frame far beyond its picture", clipWith(picture(32, 0xFFFF))},
        {"zero frame rate numerator", clipWith([](std::vector<unsigned char>& h) {
             PutBigEndian(h, kHeaderFpsNumerator, 4, 0);
         })},
        {"zero frame rate denominator", clipWith([](std::vector<unsigned char>& h) {
             PutBigEndian(h, kHeaderFpsDenominator, 4, 0);
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Open(c.bytes), 0.0f);
        EXPECT_EQ(decoder_.DecodeFrame().y_stride, 0);
    }
    EXPECT_EQ(decoder_.Open("no such movie.ogv"), 0.0f);
}

TEST_F(MovieDecoderTest, TakesThePictureUpToTheLargestTexture) {
    TClipOptions options;
    options.width = 2048;
    options.height = 16;
    options.frames = 1;
    EXPECT_EQ(Open(MakeTheoraClip(options)), 25.0f);
    EXPECT_EQ(PlayToEnd().size(), 1u);
}

TEST_F(MovieDecoderTest, ACutFilePlaysItsWholeFramesAndEnds) {
    TClipOptions options;
    options.frames = 5;
    options.colour = FrameNumbered;
    const std::string clip = MakeTheoraClip(options);
    // The last page holds the last frame: cutting a few bytes off it loses that frame alone.
    ASSERT_GT(Open(clip.substr(0, clip.size() - 3)), 0.0f);
    EXPECT_EQ(PlayToEnd(), (std::vector<int>{40, 70, 100, 130}));
}

TEST_F(MovieDecoderTest, OverwrittenBytesMidFileCostFramesButNotTheRestOfTheMovie) {
    TClipOptions options;
    options.frames = 8;
    options.colour = FrameNumbered;
    // Each frame is a page of its own at the end of the file: damage the fifth.
    std::vector<std::string> pages = SplitPages(MakeTheoraClip(options));
    std::string& fifth = pages[pages.size() - 4];
    for (size_t i = fifth.size() / 2; i < fifth.size() / 2 + 20; ++i) {
        fifth[i] = char(0xA5);
    }
    std::string clip;
    for (const std::string& page : pages) {
        clip += page;
    }
    ASSERT_GT(Open(clip), 0.0f);
    EXPECT_EQ(PlayToEnd(), (std::vector<int>{40, 70, 100, 130, 190, 220, 250}));
}

TEST_F(MovieDecoderTest, APacketTheDecoderRefusesIsPassedOver) {
    TClipOptions options;
    options.frames = 4;
    options.colour = FrameNumbered;
    options.refusedPacketAfter = 1;
    ASSERT_GT(Open(MakeTheoraClip(options)), 0.0f);
    EXPECT_EQ(PlayToEnd(), (std::vector<int>{40, 70, 100, 130}));
}

TEST_F(MovieDecoderTest, OtherStreamsInTheFileAreSkipped) {
    TClipOptions options;
    options.frames = 3;
    options.colour = FrameNumbered;
    const std::string video = MakeTheoraClip(options);
    const std::string sound = vorbis_writer::Encode(std::vector<int16_t>(44100, 0), 1, 44100);
    // Both streams' first pages lead, as Ogg requires; the rest interleaves page by page.
    const std::vector<std::string> videoPages = SplitPages(video);
    const std::vector<std::string> soundPages = SplitPages(sound);
    ASSERT_GE(soundPages.size(), 2u);
    std::string mixed = soundPages[0] + videoPages[0];
    for (size_t i = 1; i < std::max(videoPages.size(), soundPages.size()); ++i) {
        if (i < soundPages.size()) {
            mixed += soundPages[i];
        }
        if (i < videoPages.size()) {
            mixed += videoPages[i];
        }
    }
    EXPECT_EQ(Open(mixed), 25.0f);
    EXPECT_EQ(PlayToEnd(), (std::vector<int>{40, 70, 100}));
}

TEST_F(MovieDecoderTest, AMovieOpensAgainAfterItEnded) {
    TClipOptions options;
    options.frames = 2;
    options.colour = FrameNumbered;
    const std::string clip = MakeTheoraClip(options);
    ASSERT_GT(Open(clip), 0.0f);
    EXPECT_EQ(PlayToEnd().size(), 2u);
    ASSERT_GT(Open(clip), 0.0f);
    EXPECT_EQ(PlayToEnd().size(), 2u);
}

}  // namespace
}  // namespace KS50::test
