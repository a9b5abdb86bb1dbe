/*
 * Checks the pieces beneath the hiscore client without any network: placing scores and medals in
 * the local data, the kept-score record, the request and reply documents, the repair of malformed
 * UTF-8, and the enciphered hiscore.dat. Data passes from THiscoreLocalData through
 * BuildLocalStoreText() to text, then enciphered to disk, and back through ParseLocalStoreText().
 * Round trips are judged by building that text again and comparing, so one comparison covers
 * whatever the text holds. The file tests clear the file index and root file access in a temporary
 * folder before they save or load.
 */
#include "services/hiscores/local_store.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "core/crypto/cipher.h"
#include "core/files/file_index.h"
#include "core/settings/xml_document.h"
#include "services/hiscores/hiscore_documents.h"
#include "tests/core/files/file_roots.h"
#include "tests/core/prefs/killed_writer.h"
#include "tests/port/support/temp_folder.h"

namespace KS50 {
namespace {

// Builds a "classic" table from name and score pairs, which must already be in descending order
// because nothing here sorts them. Guids are given by position, "g0", "g1" and so on, so a test
// can tell afterwards which row survived. Ranks are filled in by RenumberRanks().
TScoreTable TableOf(std::initializer_list<std::pair<const char*, int>> rows) {
    TScoreTable table;
    table.name = "classic";
    int i = 0;
    for (const auto& row : rows) {
        TScoreRow entry;
        entry.name = row.first;
        entry.score = row.second;
        entry.guid = TString("g") + TString(std::to_string(i++).c_str());
        table.rows.push_back(entry);
    }
    RenumberRanks(table);
    return table;
}

// Puts name, score and rank of every row into one string, such as "a:100#1 p:80#2 ", with a space
// after each row including the last. One comparison then checks order, scores and ranks together.
std::string Describe(const TScoreTable& table) {
    std::string text;
    for (const TScoreRow& row : table.rows) {
        text += std::string(row.name.CStr()) + ":" + std::to_string(row.score) + "#" +
                std::to_string(row.rank) + " ";
    }
    return text;
}

TEST(LocalScoresTest, InsertionPlacesAndRanks) {
    const struct {
        TScoreTable before;
        const char* player;
        int score;
        bool keepBest;
        const char* after;
    } cases[] = {
        {TableOf({{"a", 100}, {"b", 90}, {"c", 80}}), "p", 90, false,
         "a:100#1 b:90#2 p:90#2 c:80#4 "},
        {TableOf({{"a", 100}, {"p", 80}}), "p", 70, true, "a:100#1 p:80#2 "},
        {TableOf({{"a", 100}, {"p", 80}}), "p", 80, true, "a:100#1 p:80#2 "},
        {TableOf({{"a", 100}, {"p", 80}, {"b", 60}}), "p", 85, true, "a:100#1 p:85#2 b:60#3 "},
        {TableOf({{"p", 50}, {"a", 40}}), "p", 60, false, "p:60#1 p:50#2 a:40#3 "},
        {TableOf({{"a", 10}, {"b", 10}}), "p", 10, false, "a:10#1 b:10#1 p:10#1 "},
    };
    for (const auto& c : cases) {
        THiscoreLocalData data;
        data.tables["classic"] = c.before;
        InsertLocalScore(data, c.player, "classic", "1.2", c.score, c.keepBest, "gd", "new");
        EXPECT_EQ(Describe(data.tables["classic"]), c.after) << c.player << c.score;
    }
}

TEST(LocalScoresTest, KeepBestReplacementKeepsTheGuidAndNewRowsAreComplete) {
    THiscoreLocalData data;
    data.tables["classic"] = TableOf({{"a", 100}, {"p", 80}});
    InsertLocalScore(data, "p", "classic", "1.2", 85, true, "gd", "fresh");
    const TScoreRow& row = data.tables["classic"].rows[1];
    // The row from TableOf() keeps its guid "g1", and the "fresh" one passed in is dropped.
    // Version and game data do come from the new score, so only the identity of the row is carried
    // over.
    EXPECT_EQ(row.guid, "g1");
    EXPECT_EQ(row.version, "1.2");
    EXPECT_EQ(row.gameData, "gd");
    EXPECT_TRUE(row.anonymous);
    EXPECT_FALSE(row.submitted);

    // There is no "timed" table yet, so the insertion creates one, names it after the mode and
    // uses the guid it was given.
    InsertLocalScore(data, "p", "timed", "1.2", 5, true, "", "first");
    ASSERT_EQ(data.tables["timed"].rows.size(), 1u);
    EXPECT_EQ(data.tables["timed"].rows[0].rank, 1);
    EXPECT_EQ(data.tables["timed"].name, "timed");
    EXPECT_EQ(data.tables["timed"].rows[0].guid, "first");
}

TEST(LocalScoresTest, FullTableDropsItsLastRowOrRefusesAWorseScore) {
    THiscoreLocalData data;
    // References into a std::map stay valid when other entries are added, so this one can be read
    // again after the insertions below.
    TScoreTable& table = data.tables["classic"];
    for (int i = 0; i < kMaxLocalRows; ++i) {
        TScoreRow row;
        row.name = "x";
        row.score = 1000 - i;
        table.rows.push_back(row);
    }
    // The rows run from 1000 down to 501, so a score of 1 ranks below a full table and is refused.
    // The 2000 goes in at the front and pushes out the 501, which leaves 502 as the last row.
    InsertLocalScore(data, "p", "classic", "", 1, false, "", "low");
    EXPECT_EQ(table.rows.size(), std::size_t(kMaxLocalRows));
    EXPECT_EQ(table.rows.back().score, 501);

    InsertLocalScore(data, "p", "classic", "", 2000, false, "", "high");
    EXPECT_EQ(table.rows.size(), std::size_t(kMaxLocalRows));
    EXPECT_EQ(table.rows.front().name, "p");
    EXPECT_EQ(table.rows.back().score, 502);
}

// A score written again under its guid (a write whose end nobody saw, made again) is the row
// that holds the guid: no second row, the table as it was, in a table of its own mode only.
TEST(LocalScoresTest, AScoreAddedAgainUnderItsGuidIsTheRowThatHoldsIt) {
    THiscoreLocalData data;
    EXPECT_TRUE(InsertLocalScore(data, "p", "classic", "", 70, false, "", "end1"));
    EXPECT_TRUE(InsertLocalScore(data, "q", "classic", "", 90, false, "", "other"));
    const std::string before = Describe(data.tables["classic"]);
    // The guid is checked before the score is considered: equal, better and worse values alike
    // return false and change nothing. The same guid in another mode counts as new, as the "timed"
    // insertion shows.
    for (const int score : {70, 95, 10}) {
        EXPECT_FALSE(InsertLocalScore(data, "p", "classic", "", score, false, "", "end1")) << score;
        EXPECT_EQ(Describe(data.tables["classic"]), before) << score;
    }
    EXPECT_TRUE(InsertLocalScore(data, "p", "timed", "", 70, false, "", "end1"));
    EXPECT_EQ(Describe(data.tables["timed"]), "p:70#1 ");
    // Rows without a guid are rows each.
    EXPECT_TRUE(InsertLocalScore(data, "p", "timed", "", 60, false, "", ""));
    EXPECT_TRUE(InsertLocalScore(data, "p", "timed", "", 60, false, "", ""));
    EXPECT_EQ(Describe(data.tables["timed"]), "p:70#1 p:60#2 p:60#2 ");
}

// The record a player's store keeps of a score until the table holds it: written, read back
// the same; any other text is no record.
TEST(KeptScoreTest, TheRecordReadsBackAndAnythingElseIsNone) {
    const TString guid = NewScoreGuid();
    // The samples include zero, both medal values and the two ends of the 32-bit range, where a
    // parser that builds the magnitude before applying the sign would overflow on INT32_MIN.
    for (const TKeptScore& kept :
         {TKeptScore{guid, 4321, true}, TKeptScore{guid, 0, false},
          TKeptScore{guid, INT32_MIN, true}, TKeptScore{guid, INT32_MAX, false}}) {
        const TString text = FormatKeptScore(kept);
        TKeptScore read;
        ASSERT_TRUE(ParseKeptScore(text, read)) << text.CStr();
        EXPECT_EQ(read.guid, kept.guid);
        EXPECT_EQ(read.score, kept.score);
        EXPECT_EQ(read.medal, kept.medal);
    }
    const std::string g(guid.CStr());
    // The format is exact: guid, one space, a decimal score, one space, then 0 or 1. The list
    // breaks it one way at a time, with parts left out, doubled or trailing spaces, a plus sign, a
    // lone minus, letters after digits, and 2147483648, one past the largest score. The guid must
    // be 32 lower-case hex digits, so one shorter, one longer, one with capitals and one ending in
    // 'g' all fail.
    for (const std::string& text :
         {std::string(), g, g + " 12", g + " 12 2", g + " 12 1 ", g + "  12 1", g + " +12 1",
          g + " - 1", g + " 1x 1", g + " 2147483648 1", g + " -2147483649 0", g + " 99999999999 1",
          g.substr(1) + " 12 1", g + "0 12 1", std::string("0123456789ABCDEF0123456789abcdef 12 1"),
          std::string("0123456789abcdef0123456789abcdeg 12 1"), " " + g + " 12 1", g + " 12\n1"}) {
        // A rejected text must not touch the output, so the record starts with recognisable values
        // that are checked afterwards.
        TKeptScore read{"unchanged", 5, true};
        EXPECT_FALSE(ParseKeptScore(TString(text.c_str()), read)) << text;
        EXPECT_EQ(read.guid, "unchanged");
        EXPECT_EQ(read.score, 5);
    }
}

// The flag decides how a medal is matched. With false, "gold" counts once for the game, so earning
// it in "timed" is a duplicate. With true, "star" counts once in each mode. That leaves three
// entries for the player: gold, star in classic and star in timed.
TEST(LocalScoresTest, MedalsAreStoredOncePerGameOrPerMode) {
    THiscoreLocalData data;
    EXPECT_TRUE(AddLocalMedal(data, "p", "classic", "gold", false, ""));
    EXPECT_FALSE(AddLocalMedal(data, "p", "timed", "gold", false, ""));
    EXPECT_TRUE(AddLocalMedal(data, "p", "classic", "star", true, ""));
    EXPECT_TRUE(AddLocalMedal(data, "p", "timed", "star", true, ""));
    EXPECT_FALSE(AddLocalMedal(data, "p", "timed", "star", true, ""));
    EXPECT_EQ(data.medals["p"].size(), 3u);
}

TEST(HiscoreDocumentsTest, MedalTextEscapesItsValues) {
    TMedalList list(2);
    list[0].medalName = "gold";
    list[0].per = "game";
    list[0].mode = "classic";
    // Left unescaped, this name would close its own element and open another one. The mode "t&<"
    // tests the same for the type attribute.
    list[1].medalName = "a\"/><x y=\"";
    list[1].per = "type";
    list[1].mode = "t&<";
    EXPECT_EQ(BuildMedalRequestText(list, false),
              "<medal name=\"gold\" per=\"game\"/>"
              "<medal name=\"a&quot;/&gt;&lt;x y=&quot;\" per=\"type\"/>");
    // The flag adds a type attribute only to medals with per="type". The per-game medal gets none,
    // even though its mode is filled in.
    EXPECT_EQ(BuildMedalRequestText(list, true),
              "<medal name=\"gold\" per=\"game\"/>"
              "<medal name=\"a&quot;/&gt;&lt;x y=&quot;\" per=\"type\" type=\"t&amp;&lt;\"/>");
}

TEST(HiscoreDocumentsTest, ScoreDocumentAttributesInOrder) {
    TScoreRow row;
    row.guid = "abc";
    row.score = 42;
    row.version = "1.0";
    // Empty arguments leave their attributes out entirely: no name, password or data appears,
    // rather than empty ones. The whole string is compared, so attribute order and the line ends
    // are fixed as well.
    const TString anonymous = BuildScoreDocument(row, "", "", "classic", "qn", "");
    EXPECT_EQ(anonymous,
              "<?xml version=\"1.0\"?>\n<score guid=\"abc\" type=\"classic\" game=\"qn\" "
              "score=\"42\" ver=\"1.0\" />\n");
    TMedalList medals(1);
    medals[0].medalName = "gold";
    medals[0].per = "game";
    const TString account =
        BuildScoreDocument(row, "me", "pw", "classic", "", BuildMedalRequestText(medals, false));
    TiXmlDocument document;
    ASSERT_TRUE(ParseString(document, account));
    const TiXmlElement* score = document.RootElement();
    EXPECT_STREQ(score->Attribute("password"), "pw");
    // Here the empty argument is the game, and its attribute is absent in the same way. The medal
    // text is passed in already built and ends up as child elements of the score.
    EXPECT_EQ(score->Attribute("game"), nullptr);
    ASSERT_NE(score->FirstChildElement("medal"), nullptr);
    EXPECT_STREQ(score->FirstChildElement("medal")->Attribute("name"), "gold");
}

TEST(HiscoreDocumentsTest, ScoreRepliesReadOnlyScoreElements) {
    TiXmlDocument document;
    ASSERT_TRUE(ParseString(document,
                            "<scores><score rank=\"1\" score=\"9\" name=\"a\" guid=\"g\" "
                            "anonymous=\"true\"/><note/><score rank=\"2\" score=\"5\" name=\"b\" "
                            "account=\"true\" data=\"d\" ver=\"v\"/></scores>"));
    TScoreTable table;
    ASSERT_TRUE(ParseServerScores(document.RootElement(), table));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_TRUE(table.rows[0].anonymous);
    EXPECT_EQ(table.rows[1].name, "b");
    EXPECT_EQ(table.rows[1].gameData, "d");
    // The account index counts score elements only. The marked row is the third child of the
    // document, after <note/>, but the second score, so the result is 1 and matches its index in
    // table.rows.
    EXPECT_EQ(FindAccountRow(document.RootElement()), 1);
    EXPECT_FALSE(ParseServerScores(nullptr, table));
}

// Malformed bytes are taken as Latin-1 characters and written as two-byte sequences: 0xE9 becomes
// C3 A9, and 0x80 becomes C2 80. Overlong forms and surrogates count as malformed although their
// bytes look like sequences. F4 8F BF BF is U+10FFFF and stays, while F4 90 80 80 lies just beyond
// and is converted byte by byte.
TEST(HiscoreTextTest, MalformedUtf8IsReadAsLatin1) {
    struct Case {
        const char* what;
        const char* text;
        const char* valid;
    };
    const Case cases[] = {
        {"ASCII", "plain", "plain"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"a Latin-1 name", "Ren\xE9", "Ren\xC3\xA9"},
        {"a lead byte at the end", "ab\xC3", "ab\xC3\x83"},
        {"a sequence cut short", "\xF0\x9F\x98x", "\xC3\xB0\xC2\x9F\xC2\x98x"},
        {"a lone continuation byte",
         "a\x80"
         "b",
         "a\xC2\x80"
         "b"},
        {"an overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"bytes no sequence starts with", "\xFE\xFF", "\xC3\xBE\xC3\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToValidUtf8(c.text), c.valid) << c.what;
        // Converting a result again must change nothing; otherwise names would grow each time a
        // store is saved and loaded.
        EXPECT_EQ(ToValidUtf8(c.valid), c.valid) << c.what;
    }
}

// Values of any bytes (game data and mode names come from scripts) are stored so that the
// store reads back as it was written and keeps every other record.
TEST(HiscoreTextTest, AnyValueLeavesTheOtherRecordsWhole) {
    // Besides malformed UTF-8, the values hold text that XML could misread: "&#x41;" must not turn
    // into "A", a quote must not begin an extra attribute, and line breaks and tabs must survive
    // inside an attribute.
    const char* values[] = {
        "Ren\xE9", "\xF0\x9F",      "cut\xE2\x82", "\xED\xA0\x80\xC0\xAF",
        "&#x41;",  "&#x\" lost=\"", "a\r\nb\tc",   "<'\">&",
    };
    for (const char* value : values) {
        THiscoreLocalData data;
        // One value serves as player, mode, version and game data at once, followed by ordinary
        // records that must outlive it. The scores 50 and 40 fix the order, so rows[0] is the
        // unusual row and rows[1] the "kept" one.
        InsertLocalScore(data, value, value, value, 50, false, value, "g1");
        InsertLocalScore(data, "next", value, "1.0", 40, false, "kept", "g2");
        InsertLocalScore(data, "next", "other", "1.0", 30, false, "", "g3");
        AddLocalMedal(data, value, value, value, true, value);
        AddLocalMedal(data, "next", "other", "gold", false, "");
        // Accounts are put straight into the map here, so the test converts key and fields itself
        // to match what a reload gives back.
        data.accounts[ToValidUtf8(value)] = TScoreAccount{ToValidUtf8(value), "n", "p"};
        data.accounts["next"] = TScoreAccount{"next", "acc", "pw"};

        const TString written = BuildLocalStoreText(data);
        THiscoreLocalData read;
        ParseLocalStoreText(written, read);
        EXPECT_EQ(BuildLocalStoreText(read), written) << value;
        // Everything read back appears under the converted form of the value, map keys included,
        // so lookups must use that form and not the raw bytes.
        const TString valid = ToValidUtf8(value);
        ASSERT_EQ(read.tables.count(valid), 1u) << value;
        ASSERT_EQ(read.tables[valid].rows.size(), 2u) << value;
        EXPECT_EQ(read.tables[valid].rows[0].name, valid) << value;
        EXPECT_EQ(read.tables[valid].rows[0].gameData, valid) << value;
        EXPECT_EQ(read.tables[valid].rows[1].gameData, "kept") << value;
        EXPECT_EQ(read.tables.count("other"), 1u) << value;
        ASSERT_EQ(read.medals[valid].size(), 1u) << value;
        EXPECT_EQ(read.medals[valid][0].medalName, valid) << value;
        EXPECT_EQ(read.medals["next"].size(), 1u) << value;
        EXPECT_EQ(read.accounts["next"].pass, "pw") << value;
    }
}

TEST(HiscoreTextTest, AStoreWrittenWithMalformedTextKeepsItsRecords) {
    THiscoreLocalData read;
    // The text is written out by hand to stand for a store whose bytes were never converted. The
    // bad bytes are converted on reading, 0xFE becoming C3 BE, and the row and the user after them
    // are still read. Score and user elements sit side by side with no common root.
    ParseLocalStoreText(
        "<?xml version=\"1.0\"?>\n<score name=\"classic\">"
        "<row rank=\"1\" score=\"5\" submit=\"0\" name=\"Ren\xE9\" gameData=\"\xF0\x9F\" />"
        "<row rank=\"2\" score=\"4\" submit=\"0\" name=\"Bob\" /></score>"
        "<user player=\"Bob\" name=\"b\" pass=\"\xFE\" />",
        read);
    ASSERT_EQ(read.tables["classic"].rows.size(), 2u);
    EXPECT_EQ(read.tables["classic"].rows[0].name, "Ren\xC3\xA9");
    EXPECT_EQ(read.tables["classic"].rows[0].gameData, "\xC3\xB0\xC2\x9F");
    EXPECT_EQ(read.tables["classic"].rows[1].name, "Bob");
    EXPECT_EQ(read.accounts["Bob"].pass, "\xC3\xBE");
}

TEST(HiscoreTextTest, RequestDocumentsParseWhateverTheirValues) {
    TScoreRow row;
    row.guid = "abc";
    row.score = 7;
    row.gameData = "\xF0\x9F";
    // If the quote in this version were not escaped, the rest would become a separate attribute v.
    // The last checks find the whole text in ver and no v.
    row.version = "&#x\" v=\"";
    TMedalList medals(1);
    medals[0].medalName = "gold\xE9";
    medals[0].per = "type";
    medals[0].mode = "m\xC3";
    const TString documents[] = {
        BuildScoreDocument(row, "Ren\xE9", "p\xFF", "mode\xC3", "game\x80",
                           BuildMedalRequestText(medals, false)),
        BuildMedalDocument("Ren\xE9", "p\xFF", "game\x80", BuildMedalRequestText(medals, true)),
    };
    for (const TString& text : documents) {
        // Converting the finished text must leave it unchanged, which shows that no malformed byte
        // from any argument got through.
        EXPECT_EQ(ToValidUtf8(text), text);
        TiXmlDocument document;
        ASSERT_TRUE(ParseString(document, text)) << text.CStr();
        const TiXmlElement* root = document.RootElement();
        EXPECT_STREQ(root->Attribute("name"), "Ren\xC3\xA9");
        EXPECT_STREQ(root->Attribute("password"), "p\xC3\xBF");
        EXPECT_STREQ(root->Attribute("game"), "game\xC2\x80");
        ASSERT_NE(root->FirstChildElement("medal"), nullptr);
        EXPECT_STREQ(root->FirstChildElement("medal")->Attribute("name"), "gold\xC3\xA9");
    }
    TiXmlDocument score;
    // Index 0 is the score document. Only that one carries data and ver, so these checks stay
    // outside the loop.
    ASSERT_TRUE(ParseString(score, documents[0]));
    EXPECT_STREQ(score.RootElement()->Attribute("data"), "\xC3\xB0\xC2\x9F");
    EXPECT_STREQ(score.RootElement()->Attribute("ver"), "&#x\" v=\"");
    EXPECT_EQ(score.RootElement()->Attribute("v"), nullptr);
}

class LocalStoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFileIndex();
        testing_files::RootFilesIn(folder_.Path());
    }
    std::vector<char> FileBytes() {
        std::ifstream in(folder_ / "hiscore.dat", std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }
    void PutFileBytes(const std::vector<char>& bytes) {
        std::ofstream(folder_ / "hiscore.dat", std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
    // The q row with 95 ranks above p's 90 although it is inserted second, so rows[0] is q, the
    // one marked submitted, and rows[1] is p with the game data and guid. Insertion creates rows
    // unsubmitted, which is why the mark is set by hand.
    static THiscoreLocalData Sample() {
        THiscoreLocalData data;
        data.accounts["p"] = TScoreAccount{"p", "", ""};
        InsertLocalScore(data, "p", "classic", "1.0", 90, false, "x<y", "guid1");
        InsertLocalScore(data, "q", "classic", "", 95, false, "", "");
        data.tables["classic"].rows[0].submitted = true;
        AddLocalMedal(data, "p", "classic", "gold", true, "d");
        data.medals["p"][0].submitted = true;
        return data;
    }
    port_test::TempFolder folder_;
};

TEST_F(LocalStoreFileTest, RoundTripKeepsEveryField) {
    TCipher cipher("key12");
    ASSERT_TRUE(SaveLocalStore(Sample(), cipher));
    const std::vector<char> bytes = FileBytes();
    // The file is made of whole 8-byte units, and the mode name can't be found in it, so the text
    // is not stored in readable form.
    EXPECT_EQ(bytes.size() % 8, 0u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("classic"), std::string::npos);

    THiscoreLocalData loaded;
    ASSERT_TRUE(LoadLocalStore(loaded, cipher));
    EXPECT_EQ(BuildLocalStoreText(loaded), BuildLocalStoreText(Sample()));
    const TScoreRow& row = loaded.tables["classic"].rows[1];
    EXPECT_EQ(row.gameData, "x<y");
    EXPECT_EQ(row.guid, "guid1");
    EXPECT_TRUE(row.anonymous);
    EXPECT_TRUE(loaded.tables["classic"].rows[0].submitted);
    EXPECT_TRUE(loaded.medals["p"][0].submitted);
    // A medal added with the per-mode flag is stored with per set to "type", the value
    // BuildMedalRequestText() looks at when it adds a type attribute.
    EXPECT_EQ(loaded.medals["p"][0].per, "type");
    // An account with empty name and password is still a record of its own and must come back as
    // one.
    ASSERT_EQ(loaded.accounts.count("p"), 1u);
    EXPECT_EQ(loaded.accounts["p"].name, "");
}

TEST_F(LocalStoreFileTest, DamagedShortOrForeignStoresAreIgnored) {
    TCipher cipher("key12");
    ASSERT_TRUE(SaveLocalStore(Sample(), cipher));
    const std::vector<char> good = FileBytes();

    std::vector<char> tampered = good;
    // Flips a single bit near the start of the file. One changed bit is enough for the load to
    // fail, and loaded stays empty instead of being partly filled.
    tampered[3] ^= 0x20;
    PutFileBytes(tampered);
    THiscoreLocalData loaded;
    EXPECT_FALSE(LoadLocalStore(loaded, cipher));
    EXPECT_TRUE(loaded.tables.empty());

    PutFileBytes(std::vector<char>(good.begin(), good.begin() + 8));
    EXPECT_FALSE(LoadLocalStore(loaded, cipher));

    PutFileBytes(good);
    // The undamaged file read with another key is refused in the same way. The last load with the
    // right key succeeds, so the refusals depended on the bytes and the key and not on anything
    // left over from earlier attempts.
    TCipher other("other");
    EXPECT_FALSE(LoadLocalStore(loaded, other));
    EXPECT_TRUE(loaded.accounts.empty());
    EXPECT_TRUE(LoadLocalStore(loaded, cipher));
}

// A table whose every player's score tells the table's version.
THiscoreLocalData VersionTable(int version) {
    THiscoreLocalData data;
    for (int p = 0; p < 40; ++p) {
        // Scores are version * 100 + p with p from 0 to 39, so version 3 holds 300 to 339 and
        // versions never overlap. The 200 characters of game data per row add up to 8000 bytes,
        // giving the write some length to be interrupted in. The empty guids keep every row
        // separate.
        InsertLocalScore(data, TString(("player" + std::to_string(p)).c_str()), "classic", "1.0",
                         version * 100 + p, false, TString(std::string(200, 'x').c_str()), "");
    }
    return data;
}

// The version of a whole table read back; -1 when the store does not load or is a mix.
int LoadedVersion(TCipher& cipher) {
    THiscoreLocalData data;
    if (!LoadLocalStore(data, cipher) || data.tables["classic"].rows.size() != 40) {
        return -1;
    }
    // Rows are sorted downwards, so the last one is player 0 with version * 100, and dividing by
    // 100 gives the version: 300 leads to 3. The table for that version is then built again and
    // compared in full, so rows from two versions mixed together yield -1.
    const int version = data.tables["classic"].rows.back().score / 100;
    const std::string expected = BuildLocalStoreText(VersionTable(version)).CStr();
    return std::string(BuildLocalStoreText(data).CStr()) == expected ? version : -1;
}

// Every player's scores live in one file. A writer saving versions 1, 2, 3 and so on is
// killed at its Nth write for every N over several saves, then at moments nobody chose:
// each time the store holds the last reported table or the next one, whole.
TEST_F(LocalStoreFileTest, AKilledWriterLeavesTheOldTableOrTheNewOneWhole) {
    TCipher cipher("key12");
    auto writer = [&cipher](const test::TReportCommit& done) {
        for (int version = 1;; ++version) {
            if (!SaveLocalStore(VersionTable(version), cipher)) {
                return;
            }
            // Reported only after the save has returned, so a reported version is known to be
            // stored. A kill between the two leaves a version stored that was never reported.
            done(version);
        }
    };
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        // Stores version 0 first, so if the writer is killed before it reports anything there is
        // still a whole table to find, and last is 0.
        ASSERT_TRUE(SaveLocalStore(VersionTable(0), cipher));
        const int last = test::KillWriterAtWrite(n, writer);
        ASSERT_GE(last, 0) << "the writer was not killed at its write " << n;
        const int found = LoadedVersion(cipher);
        // The store may be one version ahead of the last report, when the kill came after the new
        // table was in place but before done() ran. A torn store gives -1 and fails the lower
        // bound, since last is at least 0.
        EXPECT_GE(found, last);
        EXPECT_LE(found, last + 1);
    }
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        const int reported = test::KillWriterAfter(run % 3, writer);
        ASSERT_GE(reported, run % 3);
        // The store is not reset between these runs, so when nothing was reported it can still
        // hold a higher version from the run before. That is why only the lower bound applies
        // here; it also fails on the -1 of a torn store.
        EXPECT_GE(LoadedVersion(cipher), reported);
    }
}

TEST(StoreChecksumTest, FoldsBytesIntoFourLittleEndian) {
    const std::uint8_t bytes[] = {1, 2, 3, 4, 0x10, 0x20};
    // Bytes go round four positions, lowest first. The fifth and sixth land on the first two: 1
    // with 0x10 gives 0x11 and 2 with 0x20 gives 0x22, while 3 and 4 stay alone, which makes
    // 0x04032211. With no bytes the result is 0.
    EXPECT_EQ(StoreChecksum(bytes, 6), 0x04032211u);
    EXPECT_EQ(StoreChecksum(bytes, 0), 0u);
}

}  // namespace
}  // namespace KS50
