/*
 * Feeds fixed text in the format of /proc/cpuinfo, /proc/meminfo and os-release to the parsers and
 * compares the fields they return, then calls the readers on the running machine, where only loose
 * bounds can be checked. The parser tests touch no system file, so they give the same result on
 * any host. The last test needs a GL context and gets one from a small window under the headless
 * video setup.
 */
#include "port/machine/machine_specs.h"

#include <gtest/gtest.h>

#include "port/window/window.h"
#include "tests/port/window/headless.h"

namespace port {
namespace {

TEST(MachineSpecs, ParsesProcessorListings) {
    const std::string x86 =
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5 CPU\n"
        "cpu MHz\t\t: 2893.200\n\nprocessor\t: 1\nvendor_id\t: GenuineIntel\n"
        "model name\t: Intel(R) Core(TM) i5 CPU\ncpu MHz\t\t: 1200.000\n";
    // The two blocks give different clocks, 2893.200 and 1200.000, so expecting 2893.2 with a
    // count of 2 shows that the first block's values are kept while later blocks are still
    // counted.
    CpuSpec cpu = ParseCpuInfo(x86);
    EXPECT_EQ(cpu.vendor, "GenuineIntel");
    EXPECT_EQ(cpu.model, "Intel(R) Core(TM) i5 CPU");
    EXPECT_EQ(cpu.logicalProcessors, 2);
    EXPECT_DOUBLE_EQ(cpu.megahertz, 2893.2);

    // Without vendor_id, model name or cpu MHz, the vendor comes from "CPU implementer", the model
    // from the "Model" line and the clock stays 0. That "Model" line stands in a block of its own,
    // which must not count as a second processor.
    const std::string arm =
        "processor\t: 0\nBogoMIPS\t: 108.00\nCPU implementer\t: 0x41\n\nModel\t\t: Raspberry "
        "Pi 4 Model B Rev 1.4\n";
    cpu = ParseCpuInfo(arm);
    EXPECT_EQ(cpu.vendor, "0x41");
    EXPECT_EQ(cpu.model, "Raspberry Pi 4 Model B Rev 1.4");
    EXPECT_EQ(cpu.logicalProcessors, 1);
    EXPECT_EQ(cpu.megahertz, 0.0);

    cpu = ParseCpuInfo("garbage without fields\n:\n");
    EXPECT_EQ(cpu.logicalProcessors, 0);
    EXPECT_EQ(cpu.model, "");
}

TEST(MachineSpecs, ParsesMemoryInKibibytes) {
    // The product is over 32 bits, 16318596 * 1024 = 16710242304, hence the ull in the expected
    // values. MemFree differs from MemAvailable, so taking the wrong one would show.
    const MemorySpec memory = ParseMemInfo(
        "MemTotal:       16318596 kB\nMemFree:          500000 kB\nMemAvailable:   "
        "12000000 kB\nSwapTotal:             0 kB\nSwapFree:              0 kB\n");
    EXPECT_EQ(memory.totalBytes, 16318596ull * 1024);
    EXPECT_EQ(memory.availableBytes, 12000000ull * 1024);
    EXPECT_EQ(memory.swapTotalBytes, 0u);
}

TEST(MachineSpecs, NamesTheDistribution) {
    // PRETTY_NAME wins although NAME comes first, and its quotes are dropped; NAME serves only
    // when PRETTY_NAME is absent.
    EXPECT_EQ(ParseOsReleaseName("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                                 "(bookworm)\"\nID=debian\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(ParseOsReleaseName("NAME=Alpine\n"), "Alpine");
    EXPECT_EQ(ParseOsReleaseName(""), "");
}

TEST(MachineSpecs, ReadsThisMachine) {
    const CpuSpec cpu = ReadCpuSpec();
    EXPECT_GT(cpu.logicalProcessors, 0);
    const MemorySpec memory = ReadMemorySpec();
    EXPECT_GT(memory.totalBytes, 0u);
    EXPECT_LE(memory.availableBytes, memory.totalBytes);
    const OsSpec os = ReadOsSpec();
    EXPECT_EQ(os.system, "Linux");
    EXPECT_FALSE(os.release.empty());
    EXPECT_FALSE(os.machine.empty());
}

TEST(MachineSpecs, ReadsTheGlDriverOfTheCurrentContext) {
    port_test::UseHeadlessVideo();
    // Must run before the window is created, since creating it makes a context current.
    EXPECT_FALSE(ReadGlSpec().available);  // no context yet
    std::string error;
    WindowOptions options;
    options.size = {64, 64};
    auto window = Window::Create(options, &error);
    ASSERT_NE(window, nullptr) << error;
    const GlSpec gl = ReadGlSpec();
    ASSERT_TRUE(gl.available);
    EXPECT_FALSE(gl.vendor.empty());
    EXPECT_FALSE(gl.renderer.empty());
    EXPECT_FALSE(gl.version.empty());
    EXPECT_GE(gl.maxTextureSize, 1024);
    EXPECT_GE(gl.maxTextureUnits, 2);
}

}  // namespace
}  // namespace port
