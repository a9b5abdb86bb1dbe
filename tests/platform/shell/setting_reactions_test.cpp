/*
 * Checks that writing certain settings makes the attached platform record act at once, and what
 * the machine report contains. Tests of such settings attach a record first, because without one a
 * write to the setting changes nothing in it. The report tests point the user root at a private
 * folder, place a dxdiag.xml there or have one written, and search the resulting XML text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "platform/machine_specs.h"
#include "platform/platform_data.h"
#include "tests/platform/shell/shell_fixture.h"

namespace {

using KS50::TSettings;

TEST(SettingReactions, ViewportScaleIsReadAsAFloat) {
    shell_test::AttachedRecord record;
    // Text without a number gives 0 and raises no error. The order matters: "2" comes last, and
    // its value is read back below.
    for (const auto& [text, scale] : {std::pair{"1.5", 1.5f}, {"abc", 0.0f}, {"2", 2.0f}}) {
        TSettings::Set("viewportscale", text);
        EXPECT_FLOAT_EQ(record->viewportScale, scale) << text;
    }
    float scale = 0;
    // The result is false even though the value is filled in, so callers must not take it for a
    // sign of failure.
    EXPECT_FALSE(record->GetViewportScale(&scale));
    EXPECT_FLOAT_EQ(scale, 2.0f);
}

TEST(SettingReactions, OnlyTheAttachedRecordReacts) {
    KS50::TPlatformData record(nullptr, nullptr, "", 1, true);
    TSettings::Set("viewportscale", "3");
    EXPECT_FLOAT_EQ(record.viewportScale, 1.0f);
    record.Attach();
    // The same text as before is set again and still reaches the record, so a reaction does not
    // depend on the value having changed.
    TSettings::Set("viewportscale", "3");
    EXPECT_FLOAT_EQ(record.viewportScale, 3.0f);
    record.Detach();
    TSettings::Set("viewportscale", "4");
    // Detaching stops further reactions but leaves the last scale in the record.
    EXPECT_FLOAT_EQ(record.viewportScale, 3.0f);
    TSettings::Clear();
}

// A user folder for "user:" names, with the file index set up over it.
class SpecsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        KS50::TFileSystemRoots roots = KS50::GetFileSystemRoots();
        saved_ = roots;
        roots.user = (folder_.Path() + "/").c_str();
        KS50::SetFileSystemRoots(roots);
        // Names indexed under another test's folder must not be found here.
        KS50::ClearFileIndex();
    }
    void TearDown() override {
        // Emptied before the old roots return, so no name found in this folder is left for the
        // next test.
        KS50::ClearFileIndex();
        KS50::SetFileSystemRoots(saved_);
    }
    // The temporary stream is closed at the end of the statement, so the report is complete on
    // disk before anything reads it.
    void WriteReport(const std::string& xml) { std::ofstream(folder_ / "dxdiag.xml") << xml; }
    port_test::TempFolder folder_;
    KS50::TFileSystemRoots saved_;
};

TEST_F(SpecsFolder, WithoutADeviceOrReportOnlyTheMissingDeviceEntryIsWritten) {
    const std::string specs = KS50::BuildMachineSpecs().CStr();
    EXPECT_NE(specs.find("<specs>"), std::string::npos) << specs;
    // The apostrophe appears as an entity because the text is escaped for XML.
    EXPECT_NE(specs.find("<NoDX9>DirectX 9 lib not found or couldn&apos;t load</NoDX9>"),
              std::string::npos)
        << specs;
    EXPECT_EQ(specs.find("MachineName"), std::string::npos);
}

TEST_F(SpecsFolder, ReportElementsAreCopiedInOrderAndEmptyOnesSayNone) {
    // Memory stands first here but is expected last in the result: the order is that of the specs,
    // not of the report. Of the two display devices only the first is used.
    WriteReport(
        "<DxDiag><SystemInformation><Memory>8192MB RAM</Memory><MachineName>box</MachineName>"
        "<Language/></SystemInformation>"
        "<DisplayDevices><DisplayDevice><CardName>llvmpipe</CardName></DisplayDevice>"
        "<DisplayDevice><CardName>second</CardName></DisplayDevice></DisplayDevices>"
        "</DxDiag>");
    const std::string specs = KS50::BuildMachineSpecs().CStr();
    const size_t machine = specs.find("<MachineName>box</MachineName>");
    const size_t language = specs.find("<Language>none</Language>");
    const size_t memory = specs.find("<Memory>8192MB RAM</Memory>");
    ASSERT_NE(machine, std::string::npos) << specs;
    ASSERT_NE(language, std::string::npos) << specs;
    ASSERT_NE(memory, std::string::npos) << specs;
    EXPECT_LT(machine, language);
    EXPECT_LT(language, memory);
    EXPECT_NE(specs.find("<CardName>llvmpipe</CardName>"), std::string::npos);
    EXPECT_EQ(specs.find("second"), std::string::npos);
    // No sound section in the report: no sound entries.
    EXPECT_EQ(specs.find("Description"), std::string::npos);
}

TEST_F(SpecsFolder, CollectingWritesOurOwnReportThatGettingReadsBack) {
    shell_test::AttachedRecord record;
    // The path given as the value is not where the report goes: it is expected in the user folder.
    TSettings::Set("collectspecs", "/somewhere/else");
    std::ifstream written(folder_ / "dxdiag.xml");
    ASSERT_TRUE(written.good());
    // Setting this key is the request itself; the result is ready under "specs" as soon as Set
    // returns.
    TSettings::Set("getspecs", "1");
    const std::string specs = TSettings::Get("specs", "").CStr();
    EXPECT_NE(specs.find("<MachineName>"), std::string::npos) << specs;
    EXPECT_NE(specs.find("<Processor>"), std::string::npos) << specs;
}

}  // namespace
