/*
 * Feeds made-up timestamps and thrash figures to UpdateFrameStats and checks the numbers it leaves
 * in data_, then checks the texts and memory counters built around them. Figures are gathered in a
 * ring of 60 frames, and the frame rate and thrash summary change only when the ring wraps, so the
 * tests send frames in groups that end on or just before a wrap. The time of the last summary is
 * kept outside data_, as are the settings, which is why SetUp resets both.
 */
#include "core/render/frame_stats.h"

#include <gtest/gtest.h>

#include <string>

#include "core/debug/memory_stats.h"
#include "core/render/renderer.h"
#include "core/settings/settings.h"

using namespace KS50;

namespace {

class FrameStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TSettings::Clear();
        // With the last summary at 0, the first wrap later than 1000 ms is due for a summary.
        SetLastThrashSummaryTime(0);
    }
    void TearDown() override { TSettings::Clear(); }

    // Frames `interval` ms apart, the first at `start`, each reporting `thrash`.
    void Frames(int count, uint32_t start, uint32_t interval, uint32_t thrash) {
        for (int i = 0; i < count; ++i) {
            // Unsigned arithmetic lets the timestamp run past 32 bits and start again at 0, which
            // the timer wrap test relies on.
            UpdateFrameStats(data_, start + static_cast<uint32_t>(i) * interval, thrash);
        }
    }

    TRendererData data_;
};

TEST_F(FrameStatsTest, FramesPerSecondAtEachRingWrap) {
    // 60 frames 17 ms apart: the ring spans 59 intervals, 1003 ms.
    Frames(59, 1000, 17, 0);
    EXPECT_EQ(data_.framesPerSecond, 0.0f);  // no wrap yet
    // The 60th frame comes at 1000 + 59 * 17 = 2003, which closes the ring; 60 frames over 1003 ms
    // give about 59.8 per second.
    Frames(1, 1000 + 59 * 17, 17, 0);
    EXPECT_FLOAT_EQ(data_.framesPerSecond, 60000.0f / 1003.0f);
    EXPECT_EQ(data_.statIndex, 0);
    EXPECT_EQ(data_.lastFrameMs, 17);

    // A second round at 10 ms per frame.
    Frames(60, 1000 + 60 * 17, 10, 0);
    // The span runs from this ring's own first frame at 2020 to its last at 2610, so the 17 ms
    // step between the two rounds does not count.
    EXPECT_FLOAT_EQ(data_.framesPerSecond, 60000.0f / 590.0f);
    EXPECT_EQ(data_.lastFrameMs, 10);
}

TEST_F(FrameStatsTest, ZeroIntervalKeepsTheLastFigure) {
    Frames(60, 500, 10, 0);
    const float before = data_.framesPerSecond;
    ASSERT_GT(before, 0.0f);
    // The ring's span is 0 here, which cannot be divided by, so the rate from the first round has
    // to stay. The last frame time still follows the newest pair and becomes 0.
    Frames(60, 5000, 0, 0);  // a whole ring in the same millisecond
    EXPECT_EQ(data_.framesPerSecond, before);
    EXPECT_EQ(data_.lastFrameMs, 0);
}

TEST_F(FrameStatsTest, ThrashSummaryOnlyAtAWrapMoreThanASecondAfterTheLast) {
    Frames(60, 5000, 10, 2048);  // wrap at 5590: first summary
    EXPECT_FLOAT_EQ(data_.averageThrash, 2048.0f);
    EXPECT_EQ(data_.maxThrash, 2048u);
    EXPECT_EQ(GetLastThrashSummaryTime(), 5590u);

    Frames(60, 5600, 10, 4096);  // wrap at 6190: only 600 ms later, no summary
    EXPECT_FLOAT_EQ(data_.averageThrash, 2048.0f);
    EXPECT_EQ(data_.maxThrash, 2048u);

    Frames(59, 6200, 10, 0);  // wrap at 6790: 1200 ms later
    Frames(1, 6790, 10, 6000);
    // 6000 / 60 = 100: the 59 zeros count in the average, and the 4096 figures of the skipped
    // round are no longer in the ring.
    EXPECT_FLOAT_EQ(data_.averageThrash, 100.0f);
    EXPECT_EQ(data_.maxThrash, 6000u);
    EXPECT_EQ(GetLastThrashSummaryTime(), 6790u);
}

TEST_F(FrameStatsTest, TimerWrapGivesTheTrueInterval) {
    // Frame 30 falls on 0xFFFFFFFF and frame 31 on 9. Unsigned subtraction still gives 10 ms
    // between them and 590 ms for the ring.
    const uint32_t start = 0xFFFFFFFFu - 300;
    Frames(60, start, 10, 0);
    EXPECT_FLOAT_EQ(data_.framesPerSecond, 60000.0f / 590.0f);
    EXPECT_EQ(data_.lastFrameMs, 10);
}

// One set of figures and the exact text expected for it. Byte counts are divided by 1024 and cut,
// so 4095 shows as 3kB, while the frame rate is rounded to one decimal and padded to four
// characters. A sprite count that is no number shows as 0.
struct TOverlayCase {
    const char* what;
    const char* cheat;    // null: absent
    const char* sprites;  // null: absent
    float fps;
    int frameMs;
    float averageThrash;
    uint32_t maxThrash;
    uint64_t memory;
    uint64_t peak;
    const char* expected;
};

TEST_F(FrameStatsTest, OverlayText) {
    const std::vector<TOverlayCase> cases = {
        {"nothing counted yet", nullptr, nullptr, 0.0f, 0, 0.0f, 0, 0, 0,
         "Kelpstone Version 5.0.11.0 <br> 0.0 FPS<tab pos='75'>0ms<tab pos='140'>Sprites: "
         "0<br>Mem: 0kB<tab pos='140'>AvgTexThrash: 0kB<br>MaxMem: 0kB<tab "
         "pos='140'>MaxTexThrash: 0kB<br>"},
        {"figures truncated to kB", "0", "12", 59.82f, 17, 1536.0f, 4095, 5000, 1048576,
         "Kelpstone Version 5.0.11.0 <br>59.8 FPS<tab pos='75'>17ms<tab pos='140'>Sprites: "
         "12<br>Mem: 4kB<tab pos='140'>AvgTexThrash: 1kB<br>MaxMem: 1024kB<tab "
         "pos='140'>MaxTexThrash: 3kB<br>"},
        {"cheat mode", "1", "x", 123.46f, 8, 0.0f, 1024, 0, 0,
         "Kelpstone Version 5.0.11.0 CHEAT<br>123.5 FPS<tab pos='75'>8ms<tab pos='140'>Sprites: "
         "0<br>Mem: 0kB<tab pos='140'>AvgTexThrash: 0kB<br>MaxMem: 0kB<tab "
         "pos='140'>MaxTexThrash: 1kB<br>"},
    };
    for (const TOverlayCase& c : cases) {
        // Drops the previous case's settings, so a null entry really means absent.
        TSettings::Clear();
        if (c.cheat) {
            TSettings::Set("cheatmode", c.cheat);
        }
        if (c.sprites) {
            TSettings::Set("current_sprite_count", c.sprites);
        }
        // Written straight into data_, so the text is tested apart from the way the figures are
        // gathered.
        data_.framesPerSecond = c.fps;
        data_.lastFrameMs = c.frameMs;
        data_.averageThrash = c.averageThrash;
        data_.maxThrash = c.maxThrash;
        EXPECT_EQ(std::string(BuildDebugOverlayText(data_, c.memory, c.peak).CStr()), c.expected)
            << c.what;
    }
}

TEST(MemoryStats, PeakFollowsTheLargestValueNoted) {
    // The counters are shared by the whole process, so the test starts above any peak already
    // noted instead of assuming 0.
    const uint64_t base = GetPeakMemoryBytes() + 4096;
    NoteMemoryInUse(base);
    NoteMemoryInUse(base - 2048);
    EXPECT_EQ(GetMemoryInUseBytes(), base - 2048);
    EXPECT_EQ(GetPeakMemoryBytes(), base);
    EXPECT_EQ(GetPeakMemory(), static_cast<int>(base / 1024));
}

TEST(ResourceStats, LoggedTextLinesInOrder) {
    // Fields not set below are expected to print as 0, and the values are right-aligned to a
    // common column.
    TResourceStats stats;
    stats.thrashing = true;
    stats.approxBytesDownloaded = 65536;
    stats.totalManaged = 12;
    stats.totalBytes = 4194304;
    const std::string text = FormatResourceStats(stats).CStr();
    EXPECT_EQ(text,
              "This frame:\n"
              "Thrashing                                true\n"
              "Approx bytes downloaded by DX           65536\n"
              "Number of objects evicted                   0\n"
              "Number of objects created in VRAM           0\n"
              "Priority of last object evicted             0\n"
              "Number of objects on device                 0\n"
              "Number of objects on device in VRAM         0\n"
              "Persistent data:\n"
              "Number of objects in video memory           0\n"
              "Number of bytes in video memory             0\n"
              "Total managed objects                      12\n"
              "Total bytes of managed objects        4194304\n");
}

}  // namespace
