/*
 * Checks Ogg decoding against tones that the tests encode themselves into a scratch folder, so
 * lengths, formats and samples are known in advance. Many tests open the same file both streamed
 * and in memory and expect identical results. ReadAll supplies the sequential read that reads at
 * chosen positions are compared with, and WithSerial renumbers streams so that joined files form a
 * real chain. The last tests wrap a source in TMemDataSource and check which kind of source the
 * builder returns.
 */
#include "core/sound/ogg_data_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "tests/core/sound/sound_files.h"

namespace KS50 {
namespace {

using test::TSoundFiles;

// Every byte of a source, read in pieces of `piece` bytes from the start.
std::vector<uint8_t> ReadAll(TSoundDataSource& source, uint32_t piece) {
    // The extra `piece` bytes leave room for a full request at the very end, since the closing
    // read that returns 0 starts at the total length.
    std::vector<uint8_t> bytes(size_t(source.GetTotalLength()) + piece);
    uint32_t done = 0;
    // A short read only advances `done` by what came; nothing but a read of 0 bytes ends the loop.
    while (uint32_t n = source.Read(bytes.data() + done, done, piece)) {
        done += n;
    }
    // Shrinking to what was delivered lets callers compare the size with GetTotalLength and so
    // test the announced length too.
    bytes.resize(done);
    return bytes;
}

TEST(OggDataSource, FormatAndLengthsComeFromTheStream) {
    TSoundFiles files;
    struct Case {
        double seconds;
        int channels;
        int rate;
    };
    const Case cases[] = {{0.5, 1, 22050}, {1.0, 2, 44100}, {0.2, 2, 48000}, {2.5, 1, 8000}};
    for (const Case& c : cases) {
        files.WriteTone("tone.ogg", c.seconds, c.channels, c.rate);
        for (bool stream : {true, false}) {
            TOggDataSource source;
            ASSERT_TRUE(source.Open("user:tone.ogg", stream));
            const uint64_t frames = uint64_t(std::lround(c.seconds * c.rate));
            EXPECT_EQ(source.GetSampleRate(), c.rate);
            EXPECT_EQ(source.GetChannels(), c.channels);
            // Lengths are in bytes of 16-bit samples: 0.5 s of mono at 22050 Hz is 11025 frames
            // and 22050 bytes, while 1 s of stereo at 44100 Hz is 176400 bytes.
            EXPECT_EQ(source.GetTotalLength(), frames * uint64_t(c.channels) * 2);
            EXPECT_NEAR(source.GetDuration(), c.seconds, 1e-3);
            EXPECT_EQ(ReadAll(source, 65536).size(), source.GetTotalLength());
        }
    }
}

TEST(OggDataSource, AReadAnywhereEqualsTheSequentialRead) {
    TSoundFiles files;
    files.WriteTone("stereo.ogg", 3.0, 2, 44100);
    for (bool stream : {true, false}) {
        TOggDataSource source;
        ASSERT_TRUE(source.Open("user:stereo.ogg", stream));
        const std::vector<uint8_t> whole = ReadAll(source, 4096);
        ASSERT_EQ(whole.size(), source.GetTotalLength());
        // Positions in any order, each after reads elsewhere; the last crosses the end.
        const uint32_t positions[] = {
            400000, 4, 123456 * 4, 0, 262144, 400000 + 1000, uint32_t(whole.size()) - 100};
        // Every position is a multiple of 4, the size of a 16-bit stereo frame, so each read
        // starts on a whole frame.
        for (uint32_t position : positions) {
            std::vector<uint8_t> piece(1000);
            const uint32_t n = source.Read(piece.data(), position, 1000);
            // The 3 s tone holds 529200 bytes. The last position is 529100, so 100 bytes come back
            // there and 1000 at the others.
            ASSERT_EQ(n, std::min<uint32_t>(1000, uint32_t(whole.size()) - position));
            EXPECT_EQ(std::memcmp(piece.data(), whole.data() + position, n), 0)
                << "at " << position << (stream ? " streamed" : " in memory");
        }
        std::vector<uint8_t> none(16);
        EXPECT_EQ(source.Read(none.data(), uint32_t(whole.size()), 16), 0u);
    }
}

TEST(OggDataSource, NameWithoutExtensionFindsTheOggFile) {
    TSoundFiles files;
    files.WriteTone("door.ogg", 0.1, 1, 22050);
    TOggDataSource source;
    EXPECT_TRUE(source.Open("user:door", true));
    TOggDataSource missing;
    EXPECT_FALSE(missing.Open("user:window", true));
    // A name that matches no file fails without this line, which is kept for files that are found
    // but cannot be decoded.
    EXPECT_EQ(files.LogText().find("OGG file could not be opened"), std::string::npos);
}

TEST(OggDataSource, BadFilesAreRefusedWithALogLine) {
    TSoundFiles files;
    const std::string good = files.WriteTone("good.ogg", 1.0, 2, 44100);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not Vorbis", std::string(5000, 'x')},
        {"cut in the first header", good.substr(0, 40)},
        {"cut in the code books", good.substr(0, 200)},
    };
    for (const Case& c : cases) {
        files.Write("bad.ogg", c.bytes);
        for (bool stream : {true, false}) {
            TOggDataSource source;
            EXPECT_FALSE(source.Open("user:bad.ogg", stream)) << c.what;
        }
    }
    EXPECT_NE(files.LogText().find("OGG file could not be opened"), std::string::npos);
}

TEST(OggDataSource, AFileCutInItsDataPlaysWhatIsThere) {
    TSoundFiles files;
    // Long enough that whole audio pages survive the cut.
    const std::string good = files.WriteTone("good.ogg", 6.0, 2, 44100);
    // Multiplying before dividing matters: in whole numbers 6 / 10 alone would be 0 and leave an
    // empty file.
    files.Write("cut.ogg", good.substr(0, good.size() * 6 / 10));
    for (bool stream : {true, false}) {
        TOggDataSource source;
        ASSERT_TRUE(source.Open("user:cut.ogg", stream));
        const std::vector<uint8_t> bytes = ReadAll(source, 65536);
        EXPECT_GT(bytes.size(), 0u);
        // The length has to describe the shortened file, not the tone that was encoded; the whole
        // 6 s would be 1058400 bytes.
        EXPECT_EQ(bytes.size(), source.GetTotalLength());
        EXPECT_LT(source.GetTotalLength(), 6u * 44100 * 4);
    }
}

// The same file with its stream numbered `serial` (the writer numbers every stream alike).
std::string WithSerial(const std::string& file, int serial) {
    // Splits the file into Ogg pages, patches the serial number in a copy of each page header and
    // joins the pages again with their bodies untouched.
    std::string out;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, long(file.size()));
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        std::string header(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        for (int i = 0; i < 4; ++i) {
            // The serial number sits in header bytes 14 to 17, lowest byte first, so serial 2 is
            // stored as 2, 0, 0, 0.
            header[size_t(14 + i)] = char((serial >> (8 * i)) & 0xFF);
        }
        // Pointing the page at the copy makes the next call write the new checksum into `header`,
        // so both steps must come before the append. The checksum covers the serial number, and a
        // decoder would drop a page whose checksum no longer fits.
        page.header = reinterpret_cast<unsigned char*>(header.data());
        ogg_page_checksum_set(&page);
        out += header;
        out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    }
    // The page bodies point into the buffer that this frees, so it has to follow the last append.
    ogg_sync_clear(&sync);
    return out;
}

// Files joined end to end: the sound is the leading part the first link's format plays, and
// its length is what a read delivers. A chain of streams numbered apart ends before the first
// link of another channel count or rate; streams numbered alike, which the decoder takes for
// one, end where the first begins again.
TEST(OggDataSource, JoinedFilesEndBeforeWhatTheFirstFormatCannotPlay) {
    TSoundFiles files;
    const std::string mono = files.WriteTone("mono.ogg", 1.0, 1, 22050);
    const std::string monoToo = files.WriteTone("mono2.ogg", 0.5, 1, 22050);
    const std::string stereo = files.WriteTone("stereo.ogg", 1.0, 2, 44100);
    struct Case {
        const char* what;
        std::string bytes;
        uint64_t frames;
        const char* logged;  // null: nothing
    };
    // `frames` counts what the first format can play: 22050 for one second of mono, plus 11025
    // when the half-second mono link with its own serial number follows.
    const Case cases[] = {
        {"mono then stereo, numbered alike", mono + stereo, 22050, "begins its stream again"},
        {"mono then mono, numbered alike", mono + monoToo, 22050, "begins its stream again"},
        {"mono then stereo", mono + WithSerial(stereo, 2), 22050, "changes its format in link 2"},
        {"mono, mono, stereo", mono + WithSerial(monoToo, 2) + WithSerial(stereo, 3), 22050 + 11025,
         "changes its format in link 3"},
        {"mono then mono", mono + WithSerial(monoToo, 2), 22050 + 11025, nullptr},
    };
    for (const Case& c : cases) {
        files.Write("chain.ogg", c.bytes);
        // The log grows over all cases, so its length is noted here and only the text added by
        // this case is examined below.
        const size_t logBefore = files.LogText().size();
        for (bool stream : {true, false}) {
            TOggDataSource source;
            ASSERT_TRUE(source.Open("user:chain.ogg", stream)) << c.what;
            EXPECT_EQ(source.GetChannels(), 1) << c.what;
            EXPECT_EQ(source.GetSampleRate(), 22050) << c.what;
            EXPECT_EQ(source.GetTotalLength(), c.frames * 2) << c.what;
            EXPECT_NEAR(source.GetDuration(), double(c.frames) / 22050, 1e-3) << c.what;
            const std::vector<uint8_t> bytes = ReadAll(source, 65536);
            EXPECT_EQ(bytes.size(), c.frames * 2) << c.what;
            // The tone goes on unbroken to the end: nothing of another format is in it.
            if (bytes.size() >= 4) {
                const size_t last = bytes.size() / 2 - 1;
                // The remainder turns the index into one within the link: in a chain of 33075
                // frames the last sample is 33074, which is sample 11024 of the second tone. The
                // wide tolerance allows for lossy coding.
                const double expected =
                    0.5 * 32767 * std::sin(2 * M_PI * 440 * double(last % 22050) / 22050);
                // Samples are stored low byte first.
                const int16_t sample = int16_t(bytes[last * 2] | bytes[last * 2 + 1] << 8);
                EXPECT_NEAR(sample, expected, 2000) << c.what;
            }
            // Reads elsewhere (at whole samples) give what the sequential read gave there.
            const uint32_t middle = uint32_t(c.frames) & ~1u;
            // The frame count used as a byte offset is the middle of the data, made even to start
            // on a sample: 33075 becomes 33074. With two mono links the three reads fall in the
            // first, the second (65150) and the first again, so seeking crosses the joint both
            // ways.
            for (uint32_t position : {middle, uint32_t(c.frames * 2 - 1000), 4000u}) {
                std::vector<uint8_t> piece(1000);
                ASSERT_EQ(source.Read(piece.data(), position, 1000), 1000u) << c.what;
                EXPECT_EQ(std::memcmp(piece.data(), bytes.data() + position, 1000), 0)
                    << c.what << " at " << position;
            }
            std::vector<uint8_t> piece(4096);
            EXPECT_EQ(source.Read(piece.data(), uint32_t(c.frames * 2), 4096), 0u) << c.what;
        }
        const std::string log = files.LogText().substr(logBefore);
        if (c.logged != nullptr) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
        } else {
            EXPECT_EQ(log, "") << c.what;
        }
    }
}

TEST(MemDataSource, ReadsStopAtTheEnd) {
    TSoundFiles files;
    files.WriteTone("short.ogg", 0.25, 1, 22050);
    TOggDataSource ogg;
    ASSERT_TRUE(ogg.Open("user:short.ogg", true));
    const std::vector<uint8_t> whole = ReadAll(ogg, 4096);
    // The sequential read has already taken `ogg` to its end, so the copy must fetch its data by
    // position from 0.
    TMemDataSource memory(ogg);
    ASSERT_EQ(memory.GetTotalLength(), whole.size());
    EXPECT_EQ(memory.GetChannels(), 1);
    EXPECT_EQ(memory.GetSampleRate(), 22050);
    EXPECT_FLOAT_EQ(memory.GetDuration(), ogg.GetDuration());
    std::vector<uint8_t> piece(200);
    const uint32_t size = uint32_t(whole.size());
    EXPECT_EQ(memory.Read(piece.data(), size, 200), 0u);
    // A start beyond the end must also give 0; subtracting it from the unsigned size would wrap to
    // a huge count.
    EXPECT_EQ(memory.Read(piece.data(), size + 10, 200), 0u);
    ASSERT_EQ(memory.Read(piece.data(), size - 50, 200), 50u);
    EXPECT_EQ(std::memcmp(piece.data(), whole.data() + size - 50, 50), 0);
}

// A source that announces more than it delivers.
class TShortSource : public TSoundDataSource {
public:
    uint32_t Read(void* destination, uint32_t position, uint32_t count) override {
        // The test against 100 comes before the subtraction, which would wrap for later positions.
        // A request for 200 bytes at position 60 gets 40.
        const uint32_t n = position < 100 ? std::min(count, 100 - position) : 0;
        std::memset(destination, 0x7F, n);
        return n;
    }
    uint64_t GetTotalLength() override { return 1000; }
    int GetSampleRate() override { return 8000; }
    int GetChannels() override { return 1; }
    // 8000 mono samples of 2 bytes make 16000 bytes a second, so the announced 1000 bytes last
    // 0.0625 s.
    float GetDuration() override { return 1000 / 16000.0f; }
};

TEST(MemDataSource, WhatADecodeDoesNotDeliverIsSilence) {
    TShortSource source;
    TMemDataSource memory(source);
    // The filler differs from both 0x7F and 0, so the zeros checked below must have been written
    // by the read.
    std::vector<uint8_t> bytes(1000, 0xEE);
    ASSERT_EQ(memory.Read(bytes.data(), 0, 1000), 1000u);
    EXPECT_EQ(bytes[99], 0x7F);
    EXPECT_EQ(bytes[100], 0);
    EXPECT_EQ(bytes[999], 0);
}

TEST(OggDataSourceBuilder, ChoosesStreamingMemoryOrDecodedSource) {
    TSoundFiles files;
    files.WriteTone("short.ogg", 1.5, 1, 8000);
    files.WriteTone("long.ogg", 3.0, 1, 8000);
    struct Case {
        const char* name;
        bool stream;
        const char* keep;
        bool decoded;
    };
    // A streaming request is never decoded ahead, whatever the setting. Otherwise the 1.5 s sound
    // is decoded even with the setting at 0, and the 3 s sound only with it at 1.
    const Case cases[] = {
        {"user:short.ogg", true, "0", false}, {"user:short.ogg", false, "0", true},
        {"user:long.ogg", false, "0", false}, {"user:long.ogg", false, "1", true},
        {"user:long.ogg", true, "1", false},
    };
    TOggDataSourceBuilder builder;
    for (const Case& c : cases) {
        TSettings::Set("keepogguncompressed", c.keep);
        std::shared_ptr<TSoundDataSource> source = builder.Build(c.name, c.stream);
        ASSERT_NE(source, nullptr) << c.name;
        EXPECT_EQ(dynamic_cast<TMemDataSource*>(source.get()) != nullptr, c.decoded)
            << c.name << " stream " << c.stream << " keep " << c.keep;
        // Character 5 is the first after "user:", so 's' picks the short file: 12000 frames and
        // 24000 bytes, against 48000 for the long one. The length is the same whichever kind of
        // source was built.
        EXPECT_EQ(source->GetTotalLength(),
                  uint64_t(std::lround((c.name[5] == 's' ? 1.5 : 3.0) * 8000)) * 2);
    }
    // Settings are shared by the whole program and the last case leaves this one at 1, so it is
    // put back for whatever runs next.
    TSettings::Set("keepogguncompressed", "0");
    EXPECT_EQ(builder.Build("user:none.ogg", false), nullptr);
}

}  // namespace
}  // namespace KS50
