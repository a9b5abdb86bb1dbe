/*
 * Exercises the string table from spreadsheet XML through to looked-up text. Most cases build a
 * sheet in memory, parse it into the fixture's table and compare the result of a lookup, where
 * "#####" marks a missing label or a bad escape. Compressed inputs get a hand-made header, so each
 * length in it can be falsified. A second fixture loads from real folders through the file index.
 * Settings, test mode, log folder and file system roots outlive a single table, so they are put
 * back after use.
 */
#include "core/text/string_table.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "core/text/string.h"
#include "tests/core/files/temp_tree.h"

namespace KS50 {
namespace {

// A spreadsheet XML file as the translators' tool saves it.
std::string Spreadsheet(const std::vector<std::pair<std::string, std::string>>& rows) {
    // Text goes into the XML as it stands, so rows must write markup characters as entities; a raw
    // "<B>" becomes a nested tag.
    std::string xml = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet ss:Name=\"Strings\"><Table>\n";
    for (const auto& row : rows) {
        xml += "<Row><Cell><Data ss:Type=\"String\">" + row.first + "</Data></Cell>";
        xml += "<Cell><Data ss:Type=\"String\">" + row.second + "</Data></Cell></Row>\n";
    }
    return xml + "</Table></Worksheet></Workbook>\n";
}

// Shifting gives the same byte order on any host: 0x01020304 is written as 04 03 02 01.
void PutLittleEndian32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

std::string Compress(const std::string& plain) {
    // compressBound gives the worst case, so compress has room enough; it then sets size to the
    // bytes written. The padding must be cut off because callers state packed.size() as the
    // compressed length.
    uLongf size = compressBound(plain.size());
    std::string packed(size, '\0');
    // An ASSERT would not compile here, since it returns without a value.
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(&packed[0]), &size,
                       reinterpret_cast<const Bytef*>(plain.data()), plain.size()),
              Z_OK);
    packed.resize(size);
    return packed;
}

// The tag takes bytes 0 to 3, the compressed length 4 to 7, the inflated length 8 to 11, and the
// stream follows. The lengths are parameters so that tests can state wrong ones.
std::string Zxml(const std::string& packed, uint32_t compressedLength, uint32_t inflatedLength) {
    std::string file = "ZXML";
    PutLittleEndian32(file, compressedLength);
    PutLittleEndian32(file, inflatedLength);
    return file + packed;
}

class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the settings is not enough: the table remembers its test mode answer, and a
        // kept answer would mask the text of later tests.
        TSettings::Clear();
        TStringTable::ForgetStringTestMode();
    }
    void TearDown() override {
        TSettings::Clear();
        TStringTable::ForgetStringTestMode();
    }
    bool Parse(const std::string& bytes) {
        return m_table.ParseMemory(bytes.data(), bytes.size(), "test.xml");
    }
    // The copy into std::string is made before a temporary result can go away, and makes EXPECT_EQ
    // compare text instead of pointers.
    std::string Get(const char* label, const char* a1 = "", const char* a2 = "") {
        return m_table.GetString(label, a1, a2).CStr();
    }

    TStringTable m_table;
};

// Expansion goes one level deep. NESTED is stored as "<%TITLE%>", and the text of TITLE goes in
// with its own %1% untouched. An argument is searched for label escapes too, so "%TITLE%" passed
// to ARG gives "(A %1% B)", while a numbered escape inside an argument stays as written.
TEST_F(StringTableTest, LookupSubstitutesEscapes) {
    // The name in UNCLOSED is " TITLE" with its leading space, so it does not match the TITLE row.
    // The number in LONGNUMBER exceeds 64 bits and must be refused, not wrapped round to a valid
    // argument.
    ASSERT_TRUE(Parse(Spreadsheet({
        {"SCORE", "Score: %1% of %2%"},
        {"SWAP", "%2% before %1%"},
        {"THIRD", "[%3%]"},
        {"SIXTH", "%6%"},
        {"ZERO", "%0%"},
        {"PERCENT", "100%%"},
        {"LONE", "100%"},
        {"TITLE", "A %1% B"},
        {"NESTED", "&lt;%TITLE%&gt;"},
        {"NOLABEL", "x %NOSUCH% y"},
        {"ARG", "(%1%)"},
        {"UNICODE", "caf\xc3\xa9 %1%"},
        {"UNCLOSED", "50% TITLE"},
        {"LONGNUMBER", "%99999999999999999999%"},
    })));

    struct Case {
        const char* label;
        const char* a1;
        const char* a2;
        const char* expected;
    } cases[] = {
        {"SCORE", "10", "20", "Score: 10 of 20"},
        {"SWAP", "a", "b", "b before a"},
        {"THIRD", "x", "y", "[]"},  // five arguments always count as given
        {"SIXTH", "", "", "#####"},
        {"ZERO", "", "", "#####"},
        {"PERCENT", "", "", "100%"},
        {"LONE", "", "", "100%"},
        {"NESTED", "", "", "<A %1% B>"},  // nested label text is not expanded
        {"NOLABEL", "", "", "#####"},
        {"ARG", "%TITLE%", "", "(A %1% B)"},
        {"ARG", "%%", "", "(%)"},
        {"ARG", "%x", "", "#####"},
        {"ARG", "%NOSUCH%", "", "#####"},
        {"ARG", "%", "", "#####"},
        {"ARG", "plain %1% text", "", "(plain %1% text)"},
        {"UNICODE", "\xc3\xa9", "", "caf\xc3\xa9 \xc3\xa9"},
        // An unclosed escape names the rest of the text as a label, then the walk copies it.
        {"UNCLOSED", "", "", "#####"},
        {"LONGNUMBER", "", "", "#####"},
        {"MISSING", "", "", "#####"},
    };
    // Labels such as ARG occur in several cases, so the message adds the first argument to tell
    // them apart.
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.label, c.a1, c.a2), c.expected) << c.label << " with " << c.a1;
}

TEST_F(StringTableTest, LookupCountsOnlyTheArgumentsGiven) {
    ASSERT_TRUE(Parse(Spreadsheet({{"TWO", "%1%-%2%"}})));
    const TString arguments[] = {"a", "b"};
    EXPECT_EQ(m_table.Lookup("TWO", 2, arguments), TString("a-b"));
    // With one argument given, %2% is out of range and spoils the whole result; "a-" is not
    // returned.
    EXPECT_EQ(m_table.Lookup("TWO", 1, arguments), TString("#####"));
}

std::string ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened reads as empty text, so the searches for expected messages then
    // fail.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(StringTableTest, FailuresAreLoggedUnderTheLabelAskedFor) {
    // mkdtemp replaces the X characters in place, which needs a writable array.
    char pattern[] = "/tmp/ks50_strings_log_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    SetLogFolder(pattern);
    // OUTER exists but names a label without a row, so the log must blame OUTER and not INNER.
    // LONE is logged as well, yet still returns its text.
    ASSERT_TRUE(Parse(Spreadsheet({{"OUTER", "%INNER%"}, {"LONE", "50%"}})));

    EXPECT_EQ(Get("OUTER"), "#####");
    EXPECT_EQ(Get("LONE"), "50%");
    SetLogFolder(nullptr);

    // The log is read into memory before its folder is deleted, so a failed check can still print
    // it.
    std::string log = ReadFile(std::filesystem::path(pattern) / "logfile.txt");
    std::filesystem::remove_all(pattern);
    EXPECT_NE(log.find(":  ##### : Missing string for label 'OUTER'"), std::string::npos) << log;
    EXPECT_EQ(log.find("INNER'"), std::string::npos) << log;
    EXPECT_NE(log.find(": Non-matched percent (%) escape found in string 50%, 'LONE'"),
              std::string::npos)
        << log;
}

TEST_F(StringTableTest, UnclosedEscapeNamingALabelAppendsItThenCopiesTheName) {
    // The "x" is copied, the open escape takes "L" as its name and appends "!", then copying
    // resumes after the percent sign and adds "L".
    ASSERT_TRUE(Parse(Spreadsheet({{"T", "x%L"}, {"L", "!"}})));
    EXPECT_EQ(Get("T"), "x!L");
}

TEST_F(StringTableTest, RowsAreReadAsPlainText) {
    std::string xml = Spreadsheet({
        {"AMP", "Tom &amp; Jerry &quot;&apos;&#65;&#x42;&#xe9;&unknown; &#xZZ;"},
        {"SAME", "first"},
        {"SAME", "second"},
        {"Case", "upper"},
        {"EMPTY", ""},
        {"BOLD", "<B>bold</B> tail"},
    });
    // These rows come after the closing Workbook tag and are still read. A label without a text
    // cell is stored with empty text, which differs from the "#####" of a missing label.
    xml += "<Row><Cell><Data>LABELONLY</Data></Cell></Row>\n";
    xml += "<Row><Cell ss:Index=\"2\"/></Row>\n";  // no cell: skipped
    xml +=
        "<Row><Cell><Data>THIRD</Data></Cell><Cell><Data>two</Data></Cell>"
        "<Cell><Data>three</Data></Cell></Row>\n";
    // NEXTROW has no second cell; its search for one must end with the row, or it would take "x"
    // as its text.
    xml +=
        "<Row><Cell><Data>NEXTROW</Data></Cell></Row>\n<Row><Cell><Data>x</Data></Cell>"
        "<Cell><Data>belongs to x</Data></Cell></Row>\n";
    ASSERT_TRUE(Parse(xml));

    struct Case {
        const char* label;
        const char* expected;
    } cases[] = {
        {"AMP", "Tom & Jerry \"'AB\xc3\xa9&unknown; &#xZZ;"},
        {"SAME", "second"},
        {"Case", "upper"},
        {"case", "#####"},
        {"EMPTY", ""},
        {"BOLD", ""},  // content ends at the first nested tag
        {"LABELONLY", ""},
        {"THIRD", "two"},
        {"NEXTROW", ""},
        {"x", "belongs to x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.label), c.expected) << c.label;
}

TEST_F(StringTableTest, CompressedFileLoadsTheSameTable) {
    std::string plain = Spreadsheet({{"A", "alpha"}, {"B", "beta %1%"}, {"C", "caf\xc3\xa9"}});
    std::string packed = Compress(plain);
    ASSERT_TRUE(Parse(Zxml(packed, uint32_t(packed.size()), uint32_t(plain.size()))));

    // The plain bytes go through the same parser, so a difference can come only from the
    // decompression.
    TStringTable reference;
    ASSERT_TRUE(reference.ParseMemory(plain.data(), plain.size(), "plain.xml"));
    EXPECT_EQ(m_table.Size(), reference.Size());
    for (const char* label : {"A", "B", "C"})
        EXPECT_EQ(m_table.GetString(label, "1"), reference.GetString(label, "1")) << label;
}

TEST_F(StringTableTest, DamagedCompressedFileIsRefused) {
    std::string plain = Spreadsheet({{"A", "alpha"}});
    std::string packed = Compress(plain);
    uint32_t c = uint32_t(packed.size());
    uint32_t u = uint32_t(plain.size());
    // zlib accepts only method 8 in the low four bits of the first byte; 0x5a has 10 there, so the
    // stream fails at its header.
    std::string garbage(40, '\x5a');

    // The short header passes its length of 7 because the literal holds zero bytes. A compressed
    // length of 0xffffffff plus the 12 header bytes wraps to 11 in 32 bits, so a check on such a
    // sum would let it through.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"header cut short", std::string("ZXML\x10\0\0", 7)},
        {"compressed length past the end", Zxml(packed, c + 1, u)},
        {"compressed length huge", Zxml(packed, 0xffffffffu, u)},
        {"inflated length huge", Zxml(packed, c, 0xfffffff0u)},
        {"inflates to more than stated", Zxml(packed, c, u - 1)},
        {"inflates to less than stated", Zxml(packed, c, u + 1)},
        {"stream cut short", Zxml(packed.substr(0, c / 2), c / 2, u)},
        {"not a zlib stream", Zxml(garbage, uint32_t(garbage.size()), u)},
        {"inflates to nothing, garbage follows", Zxml(garbage, uint32_t(garbage.size()), 0)},
        {"inflates to nothing, nothing follows", Zxml("", 0, 0)},
        {"inflates to nothing, a real stream follows", Zxml(packed, c, 0)},
        {"inflates to nothing, an empty stream follows",
         Zxml(Compress(""), uint32_t(Compress("").size()), 0)},
    };
    for (const Case& test : cases) {
        // A new table for each case makes the size of 0 show that the refused input itself left
        // nothing behind.
        TStringTable table;
        EXPECT_FALSE(table.ParseMemory(test.bytes.data(), test.bytes.size(), "bad.xml"))
            << test.what;
        EXPECT_EQ(table.Size(), 0u) << test.what;
    }
}

TEST_F(StringTableTest, StringTestModeMasksEverythingButSpaces) {
    ASSERT_TRUE(Parse(Spreadsheet({{"HELLO", "Hello world"}, {"E", "caf\xc3\xa9 %1%"}})));
    // Parsing came first and the mode still takes hold, so loading does not fix the answer.
    // Masking follows substitution and counts characters: "caf\xc3\xa9 ab" becomes four x, a space
    // and two x.
    TSettings::Set("stringtest", "1");
    EXPECT_EQ(Get("HELLO"), "xxxxx xxxxx");
    EXPECT_EQ(Get("E", "ab"), "xxxx xx");
    EXPECT_EQ(Get("MISSING"), "#####");
    // The answer is kept for the rest of the run.
    TSettings::Set("stringtest", "0");
    EXPECT_EQ(Get("HELLO"), "xxxxx xxxxx");
}

TEST_F(StringTableTest, FlashStringsPreferTheFlashPrefix) {
    // One FLASH_ entry is enough to keep flash01_02 out of the list.
    ASSERT_TRUE(Parse(Spreadsheet({{"FLASH_title", "T"}, {"flash01_02", "F"}, {"OTHER", "O"}})));
    TStringTable::TEntryList list;
    m_table.GetFlashStrings(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first, TString("FLASH_title"));
    EXPECT_EQ(list[0].second, TString("T"));

    // Without a FLASH_ entry, names of "flash" and a digit are taken. "flashy" lacks the digit and
    // "FLASH" the underscore, so both stay out.
    TStringTable numbered;
    std::string xml =
        Spreadsheet({{"flash01_02", "%1%"}, {"flashy", "Y"}, {"flash7", "S"}, {"FLASH", "N"}});
    ASSERT_TRUE(numbered.ParseMemory(xml.data(), xml.size(), "flash.xml"));
    TStringTable::TEntryList found;
    numbered.GetFlashStrings(found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].first, TString("flash01_02"));
    EXPECT_EQ(found[0].second, TString("%1%"));  // stored text, unsubstituted
    EXPECT_EQ(found[1].first, TString("flash7"));
}

// The start-up load over real folders: the assets file first, then "string*.xml" files directly
// in the user folder, then in the common folder, each later one winning.
class StringTableFilesTest : public StringTableTest {
protected:
    void SetUp() override {
        StringTableTest::SetUp();
        // Entries indexed for an earlier tree must not be found under the new roots.
        ClearFileIndex();
        TFileSystemRoots roots;
        roots.working = m_tree.Root().c_str();
        roots.user = m_tree.MakeFolder("user").c_str();
        roots.common = m_tree.MakeFolder("common").c_str();
        SetFileSystemRoots(roots);
    }
    void TearDown() override {
        ClearFileIndex();
        SetFileSystemRoots(TFileSystemRoots());
        StringTableTest::TearDown();
    }

    testing_files::TTempTree m_tree;
};

TEST_F(StringTableFilesTest, CompressedFileReadsLikeThePlainOne) {
    std::string plain = Spreadsheet({{"A", "alpha"}, {"B", "beta %1%"}});
    std::string packed = Compress(plain);
    m_tree.Write("plain.xml", plain);
    m_tree.Write("packed.xml", Zxml(packed, uint32_t(packed.size()), uint32_t(plain.size())));
    // The stated inflated length is 7 more than the stream yields.
    m_tree.Write("damaged.xml", Zxml(packed, uint32_t(packed.size()), uint32_t(plain.size()) + 7));

    TStringTable fromPlain;
    ASSERT_TRUE(fromPlain.LoadFile("::plain.xml"));
    ASSERT_TRUE(m_table.LoadFile("::packed.xml"));
    EXPECT_EQ(m_table.Size(), 2u);
    for (const char* label : {"A", "B"})
        EXPECT_EQ(m_table.GetString(label, "x"), fromPlain.GetString(label, "x")) << label;

    // A failed ParseFile leaves the two loaded entries alone, unlike a start-up load without its
    // main file, which empties the table.
    EXPECT_FALSE(m_table.ParseFile("::damaged.xml"));
    EXPECT_FALSE(m_table.ParseFile("::missing.xml"));
    EXPECT_EQ(m_table.Size(), 2u);
}

TEST_F(StringTableFilesTest, StartupLoadLetsDataFoldersOverride) {
    // Each label shows how far the overrides reach: BASE stays with the assets, U is replaced
    // once, and C twice. The files that must be ignored set BASE, so reading one of them would
    // show.
    m_tree.Write("assets/strings.xml",
                 Spreadsheet({{"BASE", "base"}, {"U", "assets"}, {"C", "assets"}}));
    std::string user = Spreadsheet({{"U", "user"}, {"C", "user"}});
    std::string packed = Compress(user);
    m_tree.Write("user/strings_patch.xml",
                 Zxml(packed, uint32_t(packed.size()), uint32_t(user.size())));
    m_tree.Write("user/other.xml", Spreadsheet({{"BASE", "not a string file"}}));
    m_tree.Write("user/sub/strings_deep.xml", Spreadsheet({{"BASE", "too deep"}}));
    // The mixed case checks that the file name pattern ignores case.
    m_tree.Write("common/Strings_All.XML", Spreadsheet({{"C", "common"}}));
    InitFileSystem();

    ASSERT_TRUE(m_table.LoadStartupFiles());
    EXPECT_EQ(Get("BASE"), "base");
    EXPECT_EQ(Get("U"), "user");
    EXPECT_EQ(Get("C"), "common");
}

TEST_F(StringTableFilesTest, MissingMainFileLeavesTheTableEmpty) {
    // The old row makes the test meaningful: a failed load must drop earlier contents, not keep
    // them.
    ASSERT_TRUE(Parse(Spreadsheet({{"OLD", "old"}})));
    InitFileSystem();
    EXPECT_FALSE(m_table.LoadStartupFiles());
    EXPECT_EQ(m_table.Size(), 0u);
    EXPECT_EQ(Get("OLD"), "#####");
}

}  // namespace
}  // namespace KS50
