#include "services/metrics/post_metrics.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "core/text/format.h"
#include "platform/http/http_transfer.h"
#include "platform/platform.h"
#include "tests/core/files/file_roots.h"
#include "tests/core/script/log_capture.h"
#include "tests/hang_bound.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/port/support/temp_folder.h"

namespace KS50 {
namespace {

using net_test::LoopbackServer;
using net_test::RefusingPort;
using net_test::Reply;
using net_test::Request;

int DateNumber(int daysFromToday) {
    const std::time_t when = std::time(nullptr) + std::time_t(daysFromToday) * 86400;
    std::tm local{};
    localtime_r(&when, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

class PostMetricsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TSettings::Clear();
        ClearFileIndex();
        testing_files::RootFilesIn(folder_.Path());
        // A request to the loopback server ends when its reply comes, however late a loaded
        // machine runs it: the wait bound only turns a hang into a failure. The tests of a
        // service that never answers set a short bound of their own.
        usualWaitLimit_ = GetMetricsWaitLimit();
        SetMetricsWaitLimit(ks50_testing::kHangMilliseconds);
    }
    void TearDown() override {
        TSettings::Clear();
        SetMetricsWaitLimit(usualWaitLimit_);
        EXPECT_TRUE(THttpTransfer::WaitForWorkers(ks50_testing::kHangMilliseconds));
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(folder_ / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void UseServer(const LoopbackServer& server) {
        TSettings::Set("site", Format("127.0.0.1:%d", server.Port()));
        TSettings::Set("postmetrics", "1");
    }
    port_test::TempFolder folder_;
    int usualWaitLimit_ = 0;
};

TEST_F(PostMetricsTest, SwitchedOffMeansNoNetworkAtAll) {
    LoopbackServer server([](const Request&) { return Reply{200, "<p/>"}; });
    Write("metrics.txt", "Level,1\r\n");
    for (const char* value : {"", "0", "abc"}) {
        UseServer(server);
        TSettings::Set("postmetrics", value);
        EXPECT_FALSE(FetchPostSettings(false)) << value;
        EXPECT_FALSE(FetchPostSettings(true)) << value;
        PostMetricsAtShutdown();
    }
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(PostMetricsTest, UntilRuleReadsTheFirstChildOfTheRoot) {
    TSettings::Set("postmetrics", "1");
    const struct {
        std::string document;
        bool disabled;
    } cases[] = {
        {"", false},
        {"<p><disablepostmetrics until=\"-1\"/></p>", true},
        {Format("<p><disablepostmetrics until=\"%d\"/></p>", DateNumber(1)).CStr(), true},
        {Format("<p><disablepostmetrics until=\"%d\"/></p>", DateNumber(0)).CStr(), false},
        {"<p><disablepostmetrics until=\"0\"/></p>", false},
        {"<p><disablepostmetrics until=\"soon\"/></p>", false},
        {"<p><disablepostmetrics/></p>", false},
        {"<p><other/><x/><disablepostmetrics until=\"-5\"/></p>", true},
        {"<p><x><disablepostmetrics until=\"-1\"/></x></p>", false},
        {"not xml", false},
    };
    for (const auto& c : cases) {
        Write("postsettings.xml", c.document);
        EXPECT_EQ(IsPostMetricsDisabled(), c.disabled) << c.document;
        EXPECT_EQ(FetchPostSettings(false), !c.disabled) << c.document;
    }
}

TEST_F(PostMetricsTest, FetchStoresAGoodReplyAndObeysIt) {
    LoopbackServer server([](const Request&) {
        return Reply{200, "<p><disablepostmetrics until=\"-1\"/></p>"};
    });
    UseServer(server);
    TSettings::Set("gamename", "quennary");
    EXPECT_FALSE(FetchPostSettings(true));
    EXPECT_EQ(Read("postsettings.xml"), "<p><disablepostmetrics until=\"-1\"/></p>");
    ASSERT_EQ(server.RequestCount(), 1);
    EXPECT_EQ(server.Requests()[0].RequestLine(),
              "GET /servlet/postSettings?game=quennary HTTP/1.1");
}

TEST_F(PostMetricsTest, QueryParameterIsAppendedUnchanged) {
    LoopbackServer server([](const Request&) { return Reply{200, "<p/>"}; });
    UseServer(server);
    const struct {
        const char* param;
        const char* line;
    } cases[] = {
        {"", "GET /servlet/postSettings HTTP/1.1"},
        {"?game=a&v=2", "GET /servlet/postSettings?game=a&v=2 HTTP/1.1"},
    };
    for (const auto& c : cases) {
        TSettings::Set("postsettingsparam", c.param);
        EXPECT_TRUE(FetchPostSettings(true));
        ASSERT_GT(server.RequestCount(), 0);
        EXPECT_EQ(server.Requests().back().RequestLine(), c.line);
    }
}

// The broken reply and the refusal end their requests by themselves, so they are waited for
// whole (a bound that ran out first would keep the document for the wrong reason); only the
// server that never answers is left to the short bound.
TEST_F(PostMetricsTest, FailedDownloadKeepsTheLastGoodDocument) {
    const std::string good = "<p><kept/></p>";
    LoopbackServer broken([](const Request&) { return Reply{500, "<html>oops</html>"}; });
    LoopbackServer stalled([](const Request&) { return Reply{200, "", true}; });
    RefusingPort refusing;
    const struct {
        int port;
        int waitLimit;
    } cases[] = {{broken.Port(), ks50_testing::kHangMilliseconds},
                 {refusing.Port(), ks50_testing::kHangMilliseconds},
                 {stalled.Port(), 300}};
    for (const auto& c : cases) {
        Write("postsettings.xml", good);
        TSettings::Set("postmetrics", "1");
        TSettings::Set("site", Format("127.0.0.1:%d", c.port));
        SetMetricsWaitLimit(c.waitLimit);
        EXPECT_TRUE(FetchPostSettings(true)) << c.port;
        EXPECT_EQ(Read("postsettings.xml"), good) << c.port;
    }
    EXPECT_EQ(broken.RequestCount(), 1);
}

TEST_F(PostMetricsTest, PostSendsTheSixFieldsInOrder) {
    LoopbackServer server([](const Request&) { return Reply{200, "ok"}; });
    UseServer(server);
    TSettings::Set("lhgamehandle", "qn");
    TSettings::Set("version", "1.0 b");
    TSettings::Set("portalname", "home");
    TSettings::Set("computerid", "QBSDQDWHQFFJWKDK");
    Write("metrics.txt", "Level,\"a b\"\r\n");
    PostMetrics();
    ASSERT_EQ(server.RequestCount(), 1);
    const Request request = server.Requests()[0];
    EXPECT_EQ(request.RequestLine(), "POST /servlet/exitStats HTTP/1.1");
    EXPECT_EQ(request.body,
              "game=qn&game_version=1.0%20b&game_variant=windows&portalname=home"
              "&guid=QBSDQDWHQFFJWKDK&game_data=Level%2C%22a%20b%22%0D%0A");

    TSettings::Set("postmetricsid", "override");
    PostMetrics();
    ASSERT_EQ(server.RequestCount(), 2);
    EXPECT_NE(server.Requests()[1].body.find("&guid=override&"), std::string::npos);
}

TEST_F(PostMetricsTest, MetricsAreCutAtTheLimitAndEmptyOnesStayHome) {
    LoopbackServer server([](const Request&) { return Reply{200, "ok"}; });
    UseServer(server);
    Write("metrics.txt", "");
    PostMetrics();
    EXPECT_EQ(server.RequestCount(), 0);

    Write("metrics.txt", std::string(65536, 'a') + "TAIL");
    PostMetrics();
    ASSERT_EQ(server.RequestCount(), 1);
    const std::string body = server.Requests()[0].body;
    const std::string data = body.substr(body.find("game_data=") + 10);
    EXPECT_EQ(data, std::string(65536, 'a'));
}

// A service that never answers: the shutdown still ends (each wait counts its own steps, so an
// unbounded one would hang here until the test's time-out), and the stalled fetch of the
// settings does not keep the upload from being started. Whether either request reaches the
// server before its wait gives up depends on the machine's load, so the server is not asked.
TEST_F(PostMetricsTest, ShutdownWaitsAreBounded) {
    LoopbackServer server([](const Request&) { return Reply{200, "", true}; });
    UseServer(server);
    Write("metrics.txt", "x");
    SetMetricsWaitLimit(300);
    test::TLogCapture log;
    PostMetricsAtShutdown();
    EXPECT_NE(log.Text().find("PostMetrics{"), std::string::npos) << log.Text();
}

}  // namespace
}  // namespace KS50
