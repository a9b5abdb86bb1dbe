/*
 * Drives the hiscore client from outside: a test constructs a TLhHiscores, lets it talk to a
 * loopback HTTP server or to a stub library, polls until an answer is in, and then checks the
 * client's state, the form bodies the server recorded and the table left on disk. The fixture
 * supplies a temporary working folder, a fixed set of settings and a stub path that yields no
 * stub, since the client takes its key, game, version, server address and transport from these.
 * Tests therefore write the address file before constructing the client, and read results after
 * polling has ended.
 */
#include "services/hiscores/lh_hiscores.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "core/crypto/cipher.h"
#include "core/files/file_index.h"
#include "core/files/storage_faults.h"
#include "core/settings/settings.h"
#include "core/settings/xml_document.h"
#include "platform/http/http_transfer.h"
#include "port/dynlib/dynamic_library.h"
#include "services/hiscores/local_store.h"
#include "services/hiscores/servlet_stub.h"
#include "tests/core/files/file_roots.h"
#include "tests/hang_bound.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/port/support/temp_folder.h"

namespace KS50 {
namespace {

using net_test::LoopbackServer;
using net_test::RefusingPort;
using net_test::Reply;
using net_test::Request;

// The same key serves both ends: SetUp() stores it in the settings the client enciphers with, and
// Document() deciphers with it. The stub test also expects its text literally in the recorded
// calls, so changing it here means changing those strings too.
const char kKey[] = "key12";

// Splits a form body at '&' and each pair at its first '=', undoing percent escapes in the value
// but not in the name. A '+' stays a '+'. When a name occurs twice the later value wins, so tests
// that care about order or repetition compare the raw body instead.
std::map<std::string, std::string> FormFields(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        std::string value;
        for (std::size_t i = equals + 1; i < pair.size(); ++i) {
            if (pair[i] == '%' && i + 2 < pair.size() + 1) {
                // For "%41" the two digits are read in base 16 as 0x41, giving 'A'. The extra step
                // of 2 together with the loop's own ++i moves past the whole escape.
                value += char(std::stoi(pair.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                value += pair[i];
            }
        }
        fields[pair.substr(0, equals)] = value;
        start = end + 1;
    }
    return fields;
}

// The deciphered bytes of a submission's form field: exactly the printed document, with no
// zero byte enciphered after it.
std::string Document(const Request& request, const char* field) {
    TCipher cipher(kKey);
    const std::string base64 = FormFields(request.body)[field];
    // Decrypt() is called twice: without an output buffer it returns the number of bytes needed,
    // and with a buffer of that size it returns 0 on success. A negative first result is clamped
    // to an empty string, so a failure shows up in the expectations below rather than as a huge
    // allocation.
    const int needed = cipher.Decrypt(base64.data(), int(base64.size()), nullptr, 0, true);
    std::string plain(size_t(std::max(needed, 0)), '\0');
    EXPECT_EQ(cipher.Decrypt(base64.data(), int(base64.size()), plain.data(), needed, true), 0);
    EXPECT_EQ(plain.find('\0'), std::string::npos) << field;
    return plain;
}

class HiscoresTest : public ::testing::Test {
protected:
    // The settings come before any client exists, because clients take the key, game handle and
    // version from them. ASSERT_EQ on chdir stops the test if the folder can't be entered;
    // otherwise it would read and write hiscoreserver.txt and hiscore.dat somewhere else.
    void SetUp() override {
        TSettings::Clear();
        TSettings::Set("encryptionkey", kKey);
        TSettings::Set("lhgamehandle", "qn");
        TSettings::Set("version", "1.0");
        ClearFileIndex();
        testing_files::RootFilesIn(folder_.Path());
        // With this path clients find no stub and use HTTP, which ServerAddressLineIsTrimmed
        // confirms through UsesServletStub(). The stub test sets its own path over it.
        SetServletStubPath("test_fixtures/absent.so");
        char cwd[4096];
        oldFolder_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
        ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
    }
    // Leaves the temporary folder before folder_ is destroyed, which happens after TearDown(), so
    // the process is never left in a deleted working folder. The stub path and settings are
    // process-wide and are put back for whichever test runs next. Waiting for the transfer
    // workers, with a time limit, keeps one test's transfer from running on into another.
    void TearDown() override {
        EXPECT_EQ(chdir(oldFolder_.c_str()), 0);
        SetServletStubPath("lhservlet_stub.so");
        TSettings::Clear();
        EXPECT_TRUE(THttpTransfer::WaitForWorkers(ks50_testing::kHangMilliseconds));
    }
    // The client reads its server address from the current folder.
    void PointAt(const LoopbackServer& server) {
        std::ofstream(folder_ / "hiscoreserver.txt") << server.Url("/go/hiscore") << "\r\n";
    }
    // Polls every 5 ms until the result is something other than kHiscoreRunning, and returns that
    // result, so callers must tell done from failed themselves. The loop has no time limit of its
    // own. When a caller passes no flag, Poll() receives null for qualified.
    static int PollToEnd(TLhHiscores& client, TString* error, bool* qualified = nullptr) {
        int result;
        while ((result = client.Poll(error, qualified)) == kHiscoreRunning) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return result;
    }
    // Names the player and mode that local rows, medals and remembered accounts are filed under.
    // Two clients see the same stored records only if both are identified alike, so tests that
    // reopen the store call this on the second client too.
    static void Identify(TLhHiscores& client) {
        client.SetRequestField(kHiscoreFieldPlayer, "p");
        client.SetRequestField(kHiscoreFieldGameMode, "classic");
    }
    port_test::TempFolder folder_;
    std::string oldFolder_;
};

// Answers by the form's action; submissions get what the test put in submitReply.
struct Service {
    std::string submitReply = "<hiscore><score/></hiscore>";
    // The second row carries account="true" under the name "me", while Identify() uses the player
    // "p". A lookup that returns this row has therefore followed the account mark and not the
    // player's name.
    std::string scoresReply =
        "<hiscore><scores><score rank=\"1\" score=\"120\" name=\"zed\" guid=\"x\"/>"
        "<score rank=\"2\" score=\"90\" name=\"me\" account=\"true\" data=\"d\"/>"
        "</scores></hiscore>";
    // Only "tables" and "get" are recognised; everything else, submissions included, gets
    // submitReply. The status is 200 in every case, so the failures tested through this service
    // come from the reply's XML and not from HTTP.
    Reply operator()(const Request& request) const {
        const std::string action = FormFields(request.body)["action"];
        if (action == "tables") {
            return Reply{200,
                         "<hiscore><tables><table table=\"t1\" name=\"Daily\"/>"
                         "<table table=\"t2\" name=\"All time\"/></tables></hiscore>"};
        }
        if (action == "get") {
            return Reply{200, scoresReply};
        }
        return Reply{200, submitReply};
    }
};

TEST_F(HiscoresTest, PollWithoutARequestFailsWithTheConnectText) {
    TLhHiscores client(false);
    TString error;
    EXPECT_EQ(client.Poll(&error, nullptr), kHiscoreFailed);
    EXPECT_EQ(error, "Unable to connect to server. Please try again later.");
}

// PointAt() ends the address line with "\r\n", so equality with the bare URL shows that both
// characters were dropped.
TEST_F(HiscoresTest, ServerAddressLineIsTrimmed) {
    LoopbackServer server(Service{});
    PointAt(server);
    TLhHiscores client(false);
    EXPECT_EQ(client.GetServerUrl(), server.Url("/go/hiscore").c_str());
    EXPECT_FALSE(client.UsesServletStub());
}

TEST_F(HiscoresTest, CategoriesThenScores) {
    LoopbackServer server(Service{});
    PointAt(server);
    TLhHiscores client(false);
    Identify(client);
    TString error;
    client.RequestCategoryInformation();
    ASSERT_EQ(PollToEnd(client, &error), kHiscoreDone) << error.CStr();
    ASSERT_EQ(client.GetTableCount(), 2);
    TString name;
    EXPECT_TRUE(client.GetTableName(1, &name));
    EXPECT_EQ(name, "All time");
    // Two tables came back, so the valid indexes are 0 and 1, and 2 is the first one out of range.
    EXPECT_FALSE(client.GetTableName(2, &name));

    // An index is turned into the table id from the category reply: 0 becomes table=t1 in the
    // second request. With -1 the third request has no table field at all. The category request
    // has to be finished first, since the ids come from its answer.
    client.RequestScores(0);
    ASSERT_EQ(PollToEnd(client, &error), kHiscoreDone) << error.CStr();
    client.RequestScores(-1);
    ASSERT_EQ(PollToEnd(client, &error), kHiscoreDone) << error.CStr();
    const std::vector<Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].RequestLine(), "POST /go/hiscore HTTP/1.1");
    EXPECT_EQ(requests[0].body, "lang=en&ver=1.0&action=tables&game=qn");
    EXPECT_EQ(requests[1].body,
              "lang=en&ver=1.0&action=get&game=qn&type=classic&table=t1&numScores=500");
    EXPECT_EQ(requests[2].body, "lang=en&ver=1.0&action=get&game=qn&type=classic&numScores=500");

    ASSERT_EQ(client.GetScoreCount(false), 2);
    int rank = 0, score = 0;
    // Starts as true so that the later EXPECT_FALSE proves GetScoreEntry() wrote to it. Index 1 is
    // the reply's second row, the one with rank 2.
    bool anonymous = true;
    EXPECT_TRUE(client.GetScoreEntry(false, 1, &rank, &name, &anonymous, &score, nullptr));
    EXPECT_EQ(name, "me");
    EXPECT_FALSE(anonymous);
    TString data;
    EXPECT_TRUE(client.FindPlayerScore(1, &score, &rank, &data));
    EXPECT_EQ(score, 90);
    EXPECT_EQ(rank, 2);
    EXPECT_EQ(data, "d");
}

// No categories were requested, so the client knows no table and index 3 can't be turned into an
// id; the request still goes out, without a table field. The server's protocol error about the
// type parameter comes back to the caller as a sentence about the game mode.
TEST_F(HiscoresTest, FailedScoreRequestsExplainThemselves) {
    Service service;
    service.scoresReply =
        "<hiscore><protocolError>Missing required parameter: type</protocolError></hiscore>";
    LoopbackServer server(service);
    PointAt(server);
    TLhHiscores client(false);
    Identify(client);
    TString error;
    client.RequestScores(3);
    EXPECT_EQ(PollToEnd(client, &error), kHiscoreFailed);
    EXPECT_EQ(error, "Score request failed because game mode is not valid");
    EXPECT_EQ(FormFields(server.Requests()[0].body).count("table"), 0u);
}

TEST_F(HiscoresTest, AnonymousSubmissionSendsNoPasswordAndMarksTheRows) {
    LoopbackServer server(Service{});
    PointAt(server);
    TLhHiscores client(true);
    Identify(client);
    // Row and medal are both waiting to be sent, and FindPlayerScore() with 0 finds the row. After
    // the accepted submission 0 no longer finds it and 2 does, which is how the tests observe the
    // row's submitted mark.
    client.AddLocalScore(75, true, "lvl3");
    client.AddLocalMedal("gold", false, "");
    EXPECT_TRUE(client.FindPlayerScore(0, nullptr, nullptr, nullptr));

    ASSERT_TRUE(client.Submit("anon", "", false, kHiscoreSubmitScore | kHiscoreSubmitMedals));
    TString error;
    bool qualified = false;
    ASSERT_EQ(PollToEnd(client, &error, &qualified), kHiscoreDone) << error.CStr();
    EXPECT_TRUE(qualified);
    EXPECT_FALSE(client.FindPlayerScore(0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(client.FindPlayerScore(2, nullptr, nullptr, nullptr));
    // Medals were requested in the flags, but a submission without a password carries none. The
    // medal stays unsubmitted and can go with a later account submission, and the document checked
    // below has no medal element.
    EXPECT_EQ(client.CountUnsubmittedMedals(), 1);

    const Request submission = server.Requests()[0];
    // The prefix is exactly 44 characters long: three fields of 8 with their '&', 14 for
    // "action=submit&" and 6 for "score=". If a field before the score changes, this count has to
    // change as well.
    EXPECT_EQ(submission.body.substr(0, 44), "lang=en&ver=1.0&game=qn&action=submit&score=");
    TiXmlDocument document;
    ASSERT_TRUE(ParseString(document, Document(submission, "score").c_str()));
    const TiXmlElement* score = document.RootElement();
    EXPECT_STREQ(score->Attribute("name"), "anon");
    EXPECT_EQ(score->Attribute("password"), nullptr);
    EXPECT_STREQ(score->Attribute("score"), "75");
    EXPECT_STREQ(score->Attribute("data"), "lvl3");
    EXPECT_EQ(score->FirstChildElement("medal"), nullptr);

    client.RequestScores(0);
    PollToEnd(client, &error);
    // An anonymous submission leaves no account behind, so the next score request names no user.
    EXPECT_EQ(FormFields(server.Requests()[1].body).count("username"), 0u);
}

TEST_F(HiscoresTest, AccountSubmissionWithMedalsRemembersTheAccount) {
    Service service;
    // This reply acknowledges medals but has no score element. The submission ends as done, yet
    // qualified becomes false and the row stays unsubmitted, while both medals are marked.
    // Starting qualified at true shows that the poll clears it.
    service.submitReply = "<hiscore><medals/></hiscore>";
    LoopbackServer server(service);
    PointAt(server);
    TLhHiscores client(true);
    Identify(client);
    client.AddLocalScore(75, true, "");
    client.AddLocalMedal("gold", false, "");
    client.AddLocalMedal("star", true, "");

    ASSERT_TRUE(client.Submit("me", "secret", true, kHiscoreSubmitScore | kHiscoreSubmitMedals));
    TString error;
    bool qualified = true;
    ASSERT_EQ(PollToEnd(client, &error, &qualified), kHiscoreDone) << error.CStr();
    EXPECT_FALSE(qualified);
    EXPECT_TRUE(client.FindPlayerScore(0, nullptr, nullptr, nullptr));  // rows stay unsubmitted
    EXPECT_EQ(client.CountUnsubmittedMedals(), 0);
    TString name, password;
    EXPECT_TRUE(client.GetUserCredentials(&name, &password));
    EXPECT_EQ(name, "me");

    TiXmlDocument document;
    ASSERT_TRUE(ParseString(document, Document(server.Requests()[0], "score").c_str()));
    EXPECT_STREQ(document.RootElement()->Attribute("password"), "secret");
    const TiXmlElement* medal = document.RootElement()->FirstChildElement("medal");
    ASSERT_NE(medal, nullptr);
    // The first medal is "gold", added as a per-game medal, and such a medal has no type
    // attribute.
    EXPECT_EQ(medal->Attribute("type"), nullptr);

    client.RequestScores(0);
    PollToEnd(client, &error);
    EXPECT_EQ(FormFields(server.Requests()[1].body)["username"], "me");
    // Setting the player again takes the account name out of later score requests, even for the
    // same player "p". The stored account itself survives: the second client below still finds
    // credentials after Identify().
    client.SetRequestField(kHiscoreFieldPlayer, "p");
    client.RequestScores(0);
    PollToEnd(client, &error);
    EXPECT_EQ(FormFields(server.Requests()[2].body).count("username"), 0u);

    // The account and the submitted flags survive in the store.
    TLhHiscores again(true);
    Identify(again);
    EXPECT_TRUE(again.GetUserCredentials(nullptr, nullptr));
    EXPECT_EQ(again.GetUserMedalCount(), 2);
    EXPECT_EQ(again.CountUnsubmittedMedals(), 0);
}

// A client that writes down each refusal it is told of, with its reason.
class TellingClient : public TLhHiscores {
public:
    TellingClient() : TLhHiscores(true) {}
    std::vector<std::string> told;

protected:
    // The reason is copied at the moment of the call, so told keeps one entry per notification in
    // order, whatever GetStoreError() returns later.
    void OnLocalStoreRefused() override { told.emplace_back(GetStoreError().CStr()); }
};

// After an accepted submission the marks of what was sent must reach the disk, or the same rows
// and medals go again at the next start: a refused write is told once, with the system's
// reason. A submission with medals writes the table twice (the rows' marks, then the medals'),
// each write whole, so a refused first write carried by the second leaves nothing to tell.
// Each write is counted twice by the storage switch: its bytes, then its rename.
TEST_F(HiscoresTest, MarksOfAnAcceptedSubmissionTheDiskRefusedAreToldWithTheReason) {
    LoopbackServer server(Service{});
    PointAt(server);
    const std::vector<std::string> kFull = {"the score table: No space left on device"};
    const struct {
        const char* fault;  // counted from the reply's first write
        std::vector<std::string> told;
        bool rows_marked_on_disk;
        bool medal_marked_on_disk;
    } cases[] = {
        {"full:1", kFull, false, false},
        {"refuse:2", {}, true, true},  // the first write's rename; the second carries it
        {"refuse:3", kFull, true, false},
        {"refuse:4", kFull, true, false},  // the second write's rename
        {"", {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case starts without a stored table; otherwise rows and medals marked by the case
        // before would be loaded and upset the counts.
        std::filesystem::remove(folder_ / "hiscore.dat");
        TellingClient client;
        Identify(client);
        ASSERT_TRUE(client.AddLocalScore(75, true, ""));
        ASSERT_TRUE(client.AddLocalMedal("gold", false, ""));
        ASSERT_TRUE(client.Submit("me", "pw", false, kHiscoreSubmitScore | kHiscoreSubmitMedals));
        // Set only after the two adds and Submit(), so that their own writes don't use up the
        // count, and cleared right after polling so that the second client reads under normal
        // conditions.
        SetStorageFault(c.fault);
        TString error;
        const int result = PollToEnd(client, &error);
        SetStorageFault("");
        EXPECT_EQ(result, kHiscoreDone) << error.CStr();
        EXPECT_EQ(client.told, c.told);
        // Held in memory either way; on disk as the writes went.
        EXPECT_FALSE(client.FindPlayerScore(0, nullptr, nullptr, nullptr));
        EXPECT_EQ(client.CountUnsubmittedMedals(), 0);
        // A second client sees only what reached the disk, so it tells the stored marks apart from
        // those the first client holds in memory.
        TLhHiscores reader(true);
        Identify(reader);
        EXPECT_EQ(reader.FindPlayerScore(0, nullptr, nullptr, nullptr), !c.rows_marked_on_disk);
        EXPECT_EQ(reader.CountUnsubmittedMedals(), c.medal_marked_on_disk ? 0 : 1);
    }
}

// A score kept under its guid and the medal with it go in one write of the table (its bytes and
// its rename), and only when either is new: made again, as a later start makes a score whose
// first write it cannot tell, nothing is written and the table holds one row.
TEST_F(HiscoresTest, AScoreKeptUnderItsGuidIsWrittenOnceWithItsMedal) {
    const TString guid = NewScoreGuid();
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        TLhHiscores client(true);
        Identify(client);
        SetStorageFault("count");
        // The first pass saves once, counted as 2 for bytes and rename. The second repeats guid
        // and medal and counts 0. The third passes no medal and also counts 0, and the medal
        // stored earlier remains.
        EXPECT_TRUE(client.AddLocalScoreOnce(640, guid, start == 2 ? "" : "gold"));
        EXPECT_EQ(StorageWritesCounted(), start == 0 ? 2 : 0);
        SetStorageFault("");
        TLhHiscores reader(true);
        Identify(reader);
        EXPECT_EQ(reader.GetScoreCount(true), 1);
        EXPECT_EQ(reader.GetUserMedalCount(), 1);
    }
    // Refused, the score waits in the table held in memory and is told as any refused write.
    TLhHiscores client(true);
    Identify(client);
    SetStorageFault("full:1");
    EXPECT_FALSE(client.AddLocalScoreOnce(700, NewScoreGuid(), ""));
    SetStorageFault("");
    EXPECT_EQ(client.GetStoreError(), "the score table: No space left on device");
    // Two rows in memory, the stored 640 and the refused 700, against one on disk. The false
    // return therefore means "not saved", not "not added".
    EXPECT_EQ(client.GetScoreCount(true), 2);
    TLhHiscores reader(true);
    Identify(reader);
    EXPECT_EQ(reader.GetScoreCount(true), 1);
}

// A start killed while it rewrote the table leaves its new copy beside it, named after its
// process: the next start of a client that keeps the table removes it, and keeps a live
// process's copy.
TEST_F(HiscoresTest, AStartRemovesWhatAKilledRewriteOfTheTableLeftBesideIt) {
    long gone = 0;  // no process has an id of pid_max or above
    std::ifstream("/proc/sys/kernel/pid_max") >> gone;
    ASSERT_GT(gone, 0);
    const auto left = [this](long process) {
        const std::filesystem::path path =
            folder_ / (".hiscore.dat." + std::to_string(process) + ".0.tmp");
        std::ofstream(path) << "left";
        return path;
    };
    const std::filesystem::path dead = left(gone);
    // The parent process serves as the live one: it is running while the test does, and its id
    // differs from the test's own.
    const std::filesystem::path live = left(getppid());
    {
        TLhHiscores elsewhere(false);  // keeps no table: leaves the folder alone
        EXPECT_TRUE(std::filesystem::exists(dead));
    }
    TLhHiscores client(true);
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(live));
}

TEST_F(HiscoresTest, MedalsAloneGoAsAMedalDocument) {
    LoopbackServer server(Service{});
    PointAt(server);
    TLhHiscores client(false);
    Identify(client);
    // Submit() returns false here because no medal has been added yet. Once "star" exists the same
    // call succeeds, even though this client keeps no table on disk.
    EXPECT_FALSE(client.Submit("me", "pw", false, kHiscoreSubmitMedals));  // nothing to send
    client.AddLocalMedal("star", true, "");
    ASSERT_TRUE(client.Submit("me", "pw", false, kHiscoreSubmitMedals));
    TString error;
    ASSERT_EQ(PollToEnd(client, &error), kHiscoreDone);
    EXPECT_EQ(client.CountUnsubmittedMedals(), 0);
    TiXmlDocument document;
    ASSERT_TRUE(ParseString(document, Document(server.Requests()[0], "medals").c_str()));
    const TiXmlElement* medals = document.RootElement();
    EXPECT_STREQ(medals->Value(), "medals");
    EXPECT_STREQ(medals->Attribute("game"), "qn");
    ASSERT_NE(medals->FirstChildElement("medal"), nullptr);
    // A medals document covers several modes at once, so a per-mode medal names its own mode in
    // the type attribute.
    EXPECT_STREQ(medals->FirstChildElement("medal")->Attribute("type"), "classic");
}

TEST_F(HiscoresTest, FailedLoginForgetsTheAccount) {
    Service service;
    service.submitReply =
        "<hiscore><message>hiscore.error.invalidUsernameOrPassword</message></hiscore>";
    LoopbackServer server(service);
    PointAt(server);
    TLhHiscores client(false);
    Identify(client);
    client.AddLocalScore(10, false, "");
    ASSERT_TRUE(client.Submit("me", "wrong", true, kHiscoreSubmitScore));
    // The account is remembered as soon as Submit() is called with that flag, before the server
    // has answered. The login error then takes it away again, while the score row stays
    // unsubmitted and can be sent under a corrected password.
    EXPECT_TRUE(client.GetUserCredentials(nullptr, nullptr));
    TString error;
    EXPECT_EQ(PollToEnd(client, &error), kHiscoreFailed);
    EXPECT_EQ(error, "hiscore.error.invalidUsernameOrPassword");
    EXPECT_FALSE(client.GetUserCredentials(nullptr, nullptr));
    EXPECT_TRUE(client.FindPlayerScore(0, nullptr, nullptr, nullptr));
}

TEST_F(HiscoresTest, RefusedSubmissionsSendNothing) {
    LoopbackServer server(Service{});
    PointAt(server);
    TLhHiscores client(false);
    Identify(client);
    // Refused because there is no score to send. The second attempt has a score but a name with a
    // non-ASCII letter, and is refused for that. Both are turned down inside Submit(), so the
    // server counts no request.
    EXPECT_FALSE(client.Submit("me", "", false, kHiscoreSubmitScore));
    client.AddLocalScore(10, false, "");
    EXPECT_FALSE(client.Submit("m\xC3\xA9", "", false, kHiscoreSubmitScore));
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(HiscoresTest, SettingsFileFixesLanguageAndDefaultError) {
    std::filesystem::create_directory(folder_ / "assets");
    std::ofstream(folder_ / "assets/settings.xml")
        << "<settings><hiscorelanguage>de</hiscorelanguage>"
           "<hiscoredefaulterror>Offline</hiscoredefaulterror></settings>";
    InitFileSystem();
    LoopbackServer server(Service{});
    PointAt(server);
    TLhHiscores client(false);
    // The language from the settings file wins over one set through SetRequestField(): the request
    // carries "de", not "fr".
    client.SetRequestField(kHiscoreFieldLanguage, "fr");
    client.RequestCategoryInformation();
    TString error;
    ASSERT_EQ(PollToEnd(client, &error), kHiscoreDone);
    EXPECT_EQ(FormFields(server.Requests()[0].body)["lang"], "de");

    RefusingPort refusing;
    // Overwriting the address file is followed by constructing a new client, which then meets a
    // port that refuses connections. The configured text replaces the default connect message seen
    // in the first test.
    std::ofstream(folder_ / "hiscoreserver.txt") << refusing.Url("/go/hiscore") << "\n";
    TLhHiscores offline(false);
    offline.RequestCategoryInformation();
    EXPECT_EQ(PollToEnd(offline, &error), kHiscoreFailed);
    EXPECT_EQ(error, "Offline");
    ClearFileIndex();
}

TEST_F(HiscoresTest, ServletStubAnswersInPlaceOfHttp) {
    SetServletStubPath("test_fixtures/lhlocale.so");  // lacks the exports: not a stub
    EXPECT_FALSE(TLhHiscores(false).UsesServletStub());

    SetServletStubPath("test_fixtures/lhservlet_stub.so");
    TSettings::Set("lhgamemodename1", "classic");
    // The test opens the library itself to reach its FakeStub_ functions, which set replies and
    // report calls for the client's copy too. The handle has to stay open to the end, because
    // lastCall is used once more after the client is gone. The casts must match the library's real
    // signatures; nothing checks them.
    auto fixture = port::DynamicLibrary::Open("test_fixtures/lhservlet_stub.so");
    ASSERT_NE(fixture, nullptr);
    auto setReply =
        reinterpret_cast<void (*)(int, const char*)>(fixture->FindSymbol("FakeStub_SetReply"));
    auto lastCall = reinterpret_cast<const char* (*)()>(fixture->FindSymbol("FakeStub_LastCall"));
    {
        TLhHiscores client(false);
        ASSERT_TRUE(client.UsesServletStub());
        // Constructing the client already produces a call, before any request. The 7 seen here
        // returns in the scores, submit and free calls.
        EXPECT_STREQ(lastCall(), "info 7 qn key12 1 classic 0 -");
        Identify(client);
        setReply(1,
                 "<hiscore><scores><score rank=\"1\" score=\"5\" name=\"a\"/></scores></hiscore>");
        client.RequestScores(-1);
        EXPECT_STREQ(lastCall(), "scores 7 qn classic (null) (null)");
        TString error;
        // One Poll() is enough here, without PollToEnd(). The next setReply() then changes what
        // Poll() returns with no new request in between.
        EXPECT_EQ(client.Poll(&error, nullptr), kHiscoreDone);
        EXPECT_EQ(client.GetScoreCount(false), 1);
        setReply(4, "");
        EXPECT_EQ(client.Poll(&error, nullptr), kHiscoreFailed);

        client.AddLocalScore(75, false, "gd");
        client.AddLocalMedal("gold", false, "");
        const int both = kHiscoreSubmitScore | kHiscoreSubmitMedals;
        ASSERT_TRUE(client.Submit("anon", "", false, both));
        std::string call = lastCall();
        // rfind() with position 0 can match only at the start, so this is a prefix test. The text
        // between this prefix and the tail checked next is left open.
        EXPECT_EQ(call.rfind("submit 7 qn classic anon ", 0), 0u) << call;
        EXPECT_NE(call.find(" 1.0 gd 75 key12 []"), std::string::npos) << call;
        ASSERT_TRUE(client.Submit("me", "pw", false, both));
        call = lastCall();
        EXPECT_NE(call.find("[<medal name=\"gold\" per=\"game\"/>]"), std::string::npos) << call;
    }
    // The inner block has ended, so the client's destructor has run and released the stub.
    EXPECT_STREQ(lastCall(), "free 7");
}

}  // namespace
}  // namespace KS50
