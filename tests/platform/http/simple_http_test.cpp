/*
 * Drives TSimpleHttp against a server inside the test process and checks both ends: the bytes the
 * server recorded, and the status, response code and contents the client reports. A transfer is
 * set up with SetRequest, given its parameters, begun with Start and then polled through GetStatus
 * until it is no longer running. SetRequest begins afresh, so parameters have to be added after
 * it. Transfers run on worker threads that can outlast their client, which is why the fixture
 * waits for them after each of its tests. The encoding and parameter tests send nothing and do
 * without the fixture.
 */
#include "platform/http/simple_http.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/files/file_index.h"
#include "platform/http/http_transfer.h"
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

// The transfer's end, however long a loaded machine takes (one that never ends shows as the
// test's time-out).
int WaitForEnd(const TSimpleHttp& http) {
    // Any status but running counts as the end, so a client that was never started returns
    // kHttpFailed at once.
    while (http.GetStatus() == kHttpRunning) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return http.GetStatus();
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, just as an empty file does.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SimpleHttpTest : public ::testing::Test {
protected:
    // Makes "user:" names resolve inside folder_, which is new for each test because googletest
    // builds a new fixture each time. The index is cleared first so that nothing found under an
    // earlier test's folder carries over.
    void SetUp() override {
        ClearFileIndex();
        testing_files::RootFilesIn(folder_.Path());
    }
    // Runs after the test body's clients and server are gone but while folder_ still exists, so a
    // worker that writes a file there is waited for before the folder goes.
    void TearDown() override {
        // No transfer may outlive its test (the sanitizers would see the record leak).
        EXPECT_TRUE(THttpTransfer::WaitForWorkers(ks50_testing::kHangMilliseconds));
    }
    port_test::TempFolder folder_;
};

// Letters, digits and - . _ ~ pass unchanged; other bytes become a percent sign and two upper-case
// hex digits. A space gives %20, not a plus, and encoding goes byte by byte, so the two UTF-8
// bytes C3 A9 give %C3%A9.
TEST(UrlEncodeTest, KeepsOnlyUnreservedAscii) {
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"x y", "x%20y"},
        {"1&2", "1%262"},
        {"a+b=c?d/e", "a%2Bb%3Dc%3Fd%2Fe"},
        {"!'()*", "%21%27%28%29%2A"},
        {"line\nfeed", "line%0Afeed"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"%", "%25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlEncode(c.plain), c.encoded) << c.plain;
    }
}

// For a POST the URL stays as given and the pairs collect in the body. For a GET they go onto the
// URL, the first after "?" and later ones after "&".
TEST(SimpleHttpParameters, GoToTheBodyForPostAndTheUrlForGet) {
    TSimpleHttp http;
    http.SetRequest("http://127.0.0.1/p", true, "");
    http.AddParameter("a", "x y");
    http.AddParameter("b", "1&2");
    EXPECT_EQ(http.GetFormBody(), "a=x%20y&b=1%262");
    EXPECT_EQ(http.GetUrl(), "http://127.0.0.1/p");

    // The same object is used again: the new request must drop the two pairs of the POST, or they
    // would turn up in its body or URL.
    http.SetRequest("http://127.0.0.1/p", false, "");
    EXPECT_EQ(http.GetFormBody(), "");
    http.AddParameter("a", "x y");
    http.AddIntParameter("n", -42);
    EXPECT_EQ(http.GetUrl(), "http://127.0.0.1/p?a=x%20y&n=-42");
}

// kHttpFailed is also the answer before any Start, even once a request is set, so on its own it
// does not prove that something was sent.
TEST(SimpleHttpParameters, NoTransferReadsAsFailed) {
    TSimpleHttp http;
    EXPECT_EQ(http.GetStatus(), kHttpFailed);
    EXPECT_EQ(http.GetContents(), nullptr);
    http.SetRequest("http://127.0.0.1/", false, "");
    EXPECT_EQ(http.GetStatus(), kHttpFailed);
}

TEST_F(SimpleHttpTest, GetSendsExactRequestAndKeepsReplyInMemory) {
    LoopbackServer server([](const Request&) { return Reply{200, "hello\0world", false}; });
    TSimpleHttp http;
    http.SetRequest(server.Url("/servlet/x").c_str(), false, "");
    http.AddParameter("a", "x y");
    http.AddParameter("b", "1&2");
    http.Start(kHttpNoCacheWrite);
    ASSERT_EQ(WaitForEnd(http), kHttpDone);
    ASSERT_NE(http.GetContents(), nullptr);
    EXPECT_STREQ(http.GetContents(), "hello");
    EXPECT_EQ(http.GetResponseCode(), 200);

    // The server records a request before it answers, so a finished transfer is certain to be in
    // this list.
    const std::vector<Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].RequestLine(), "GET /servlet/x?a=x%20y&b=1%262 HTTP/1.1");
    EXPECT_TRUE(requests[0].HasHeader("User-Agent: lhlib"));
    EXPECT_TRUE(requests[0].HasHeader("Host: 127.0.0.1:" + std::to_string(server.Port())));
    EXPECT_EQ(requests[0].body, "");
}

// Checks a large reply and the exact form body together. The handler refers to big, which is
// declared before the server and so outlives its threads.
TEST_F(SimpleHttpTest, PostSendsFormBodyBytes) {
    std::string big(70000, 'q');  // several pieces on the way back
    LoopbackServer server([&](const Request&) { return Reply{200, big, false}; });
    TSimpleHttp http;
    http.SetRequest(server.Url("/servlet/exitStats").c_str(), true, "");
    http.AddParameter("a", "x y");
    http.AddParameter("b", "1&2");
    http.Start(kHttpNoCacheWrite);
    ASSERT_EQ(WaitForEnd(http), kHttpDone);
    EXPECT_EQ(std::string(http.GetContents()), big);

    const std::vector<Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].RequestLine(), "POST /servlet/exitStats HTTP/1.1");
    EXPECT_TRUE(requests[0].HasHeader("Content-Type: application/x-www-form-urlencoded"));
    // "a=x%20y" and "b=1%262" are 7 bytes each, and the "&" between them makes 15. The length
    // counts the encoded text, not the plain values.
    EXPECT_TRUE(requests[0].HasHeader("Content-Length: 15"));
    EXPECT_EQ(requests[0].body, "a=x%20y&b=1%262");
}

TEST_F(SimpleHttpTest, ZeroByteReplyIsAnEmptyText) {
    LoopbackServer server([](const Request&) { return Reply{200, "", false}; });
    TSimpleHttp http;
    http.SetRequest(server.Url("/").c_str(), false, "");
    http.Start(kHttpNoCacheWrite);
    ASSERT_EQ(WaitForEnd(http), kHttpDone);
    // An empty reply must give an empty text and not null, since null is what a failed transfer or
    // one with a destination file gives.
    ASSERT_NE(http.GetContents(), nullptr);
    EXPECT_STREQ(http.GetContents(), "");
}

// kHttpDone means only that a whole reply came in. A caller that cares about a 404 has to look at
// GetResponseCode.
TEST_F(SimpleHttpTest, ErrorPageIsReceivedLikeAnyReply) {
    LoopbackServer server([](const Request&) { return Reply{404, "gone", false}; });
    TSimpleHttp http;
    http.SetRequest(server.Url("/").c_str(), false, "");
    http.Start(kHttpNoCacheWrite);
    ASSERT_EQ(WaitForEnd(http), kHttpDone);
    EXPECT_STREQ(http.GetContents(), "gone");
    EXPECT_EQ(http.GetResponseCode(), 404);
}

TEST_F(SimpleHttpTest, DestinationFileTakesTheReply) {
    LoopbackServer server([](const Request&) { return Reply{200, "<doc/>", false}; });
    TSimpleHttp http;
    http.SetRequest(server.Url("/").c_str(), false, "user:reply.xml");
    http.Start(kHttpNoCacheWrite);
    ASSERT_EQ(WaitForEnd(http), kHttpDone);
    // With a destination file the reply goes there only, and no copy is kept in memory.
    EXPECT_EQ(http.GetContents(), nullptr);
    EXPECT_EQ(ReadFile(folder_ / "reply.xml"), "<doc/>");
}

// The destination is tried before anything is sent: a request whose reply could not be stored
// never reaches the server. This has a status of its own, apart from kHttpFailed.
TEST_F(SimpleHttpTest, UnwritableDestinationSendsNothing) {
    LoopbackServer server([](const Request&) { return Reply{200, "x", false}; });
    ASSERT_EQ(mkdir((folder_ / "taken").c_str(), 0700), 0);  // a folder where the file would go
    TSimpleHttp http;
    http.SetRequest(server.Url("/").c_str(), true, "user:taken");
    http.AddParameter("a", "1");
    http.Start(kHttpNoCacheWrite);
    EXPECT_EQ(WaitForEnd(http), kHttpDestinationFailed);
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(SimpleHttpTest, RefusedConnectionFails) {
    TSimpleHttp http;
    RefusingPort refusing;
    // Held for the whole test: a server of another test, even one that reuses addresses,
    // cannot take the port and answer in its place.
    const int other = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // On Linux two sockets may share a port through this option only if both set it. RefusingPort
    // does not, so the bind below must still fail.
    const int reuse = 1;
    setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    EXPECT_LT(net_test::BindLoopback(other, refusing.Port()), 0);
    close(other);

    const std::string url = refusing.Url("/");
    // One client serves both rounds, which also shows that a failed transfer does not keep it from
    // taking a new request.
    for (bool post : {false, true}) {
        http.SetRequest(url.c_str(), post, "");
        http.Start(kHttpNoCacheWrite);
        EXPECT_EQ(WaitForEnd(http), kHttpFailed);
        EXPECT_EQ(http.GetContents(), nullptr);
    }
}

// Decided by which of two transfers ends first, not by a clock: they differ only in their
// time-outs, and the one bounded by a short time-out ends in failure while the one bounded only
// against a hang still waits, however slowly a loaded machine runs them.
TEST_F(SimpleHttpTest, StalledServerEndsInFailureAfterTheTimeOut) {
    // The stalling reply makes the server accept and record the request, then hold the connection
    // open without sending a byte.
    LoopbackServer server([](const Request&) { return Reply{200, "", true}; });
    TSimpleHttp patient;
    patient.SetTimeouts({ks50_testing::kHangMilliseconds, ks50_testing::kHangMilliseconds});
    patient.SetRequest(server.Url("/").c_str(), false, "");
    // Started before the short one, so it has been waiting longer when that one fails. If a cause
    // common to both had ended them, this one would not still be running.
    patient.Start(kHttpNoCacheWrite);
    TSimpleHttp http;
    http.SetTimeouts({1000, 300});
    http.SetRequest(server.Url("/").c_str(), false, "");
    http.Start(kHttpNoCacheWrite);
    EXPECT_EQ(WaitForEnd(http), kHttpFailed);
    EXPECT_EQ(http.GetContents(), nullptr);
    // The body ends with this transfer still running. Its client is destroyed before the server,
    // and TearDown then waits for its worker.
    EXPECT_EQ(patient.GetStatus(), kHttpRunning);
}

TEST_F(SimpleHttpTest, NewRequestWhileOneRunsLeavesTheOldOneBehind) {
    LoopbackServer server([](const Request& request) {
        return request.RequestLine().find("/slow") != std::string::npos ? Reply{200, "", true}
                                                                        : Reply{200, "fast"};
    });
    TSimpleHttp http;
    http.SetRequest(server.Url("/slow").c_str(), false, "");
    http.Start(kHttpNoCacheWrite);
    // Waits until the slow request has reached the server, so the next SetRequest replaces a
    // transfer that is truly under way and not one that has yet to connect.
    while (server.RequestCount() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    http.SetRequest(server.Url("/fast").c_str(), false, "");
    // SetRequest lets go of the running transfer at once, so the client reads as having none until
    // the next Start.
    EXPECT_EQ(http.GetStatus(), kHttpFailed);
    http.Start(kHttpNoCacheWrite);
    ASSERT_EQ(WaitForEnd(http), kHttpDone);
    EXPECT_STREQ(http.GetContents(), "fast");
    // The released transfer stops on its own although its server never answers.
    EXPECT_TRUE(THttpTransfer::WaitForWorkers(ks50_testing::kHangMilliseconds));
}

TEST_F(SimpleHttpTest, StartAgainSendsTheSameRequestOnceMore) {
    LoopbackServer server([](const Request&) { return Reply{200, "ok"}; });
    TSimpleHttp http;
    http.SetRequest(server.Url("/again").c_str(), true, "");
    http.AddParameter("k", "v");
    http.Start(kHttpNoCacheWrite);
    ASSERT_EQ(WaitForEnd(http), kHttpDone);
    // No SetRequest in between: the URL, method and parameters must survive the first transfer.
    http.Start(kHttpNoCacheWrite);
    ASSERT_EQ(WaitForEnd(http), kHttpDone);
    const std::vector<Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Compares headers as well as body, so anything that varied from one attempt to the next would
    // fail here.
    EXPECT_EQ(requests[0].raw, requests[1].raw);
}

// The transfers' worker threads of this process, as the kernel lists them (the test server's
// threads have other names).
int WorkerThreads() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        // A thread may end while the list is being walked. Its file then cannot be read, the name
        // stays empty and it is not counted.
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // The kernel keeps at most 15 characters of a thread's name; this one has 13 and so is
        // compared whole. It must match the name the workers give themselves.
        count += name == "http transfer";
    }
    return count;
}

// A worker's thread still runs after its last statement (its thread-local destructors free
// the TLS library's per-thread state): once the wait says no worker is left, none may be, or
// a program that exits then leaves that state behind.
TEST_F(SimpleHttpTest, NoWorkerThreadIsLeftOnceTheWaitSaysSo) {
    LoopbackServer server([](const Request&) { return Reply{200, "ok"}; });
    // A thread that lingers does so only briefly, so one round could miss it; repeating gives the
    // race more chances to show.
    for (int round = 0; round < 20; ++round) {
        TSimpleHttp http;
        http.SetRequest(server.Url("/").c_str(), true, "");
        http.AddParameter("round", std::to_string(round).c_str());
        http.Start(kHttpNoCacheWrite);
        ASSERT_EQ(WaitForEnd(http), kHttpDone);
        // The finished status speaks for the transfer, not for its thread, so the threads are
        // counted only after this wait.
        ASSERT_TRUE(THttpTransfer::WaitForWorkers(ks50_testing::kHangMilliseconds));
        ASSERT_EQ(WorkerThreads(), 0) << "round " << round;
    }
}

TEST_F(SimpleHttpTest, DestroyingTheClientMidTransferIsSafe) {
    LoopbackServer server([](const Request&) { return Reply{200, "", true}; });
    {
        TSimpleHttp http;
        http.SetRequest(server.Url("/").c_str(), false, "");
        http.Start(kHttpNoCacheWrite);
        // Makes sure the client is destroyed while its worker waits for a reply, not before the
        // request has gone out.
        while (server.RequestCount() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The server is still alive and holding the connection here, so the worker has to stop because
    // its client is gone and not because the connection closed.
    EXPECT_TRUE(THttpTransfer::WaitForWorkers(ks50_testing::kHangMilliseconds));
}

}  // namespace
}  // namespace KS50
