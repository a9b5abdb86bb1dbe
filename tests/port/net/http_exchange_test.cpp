#include "port/net/http_exchange.h"

#include <gtest/gtest.h>

#include "tests/platform/http/loopback_server.h"

namespace port {
namespace net {
namespace {

class Collect : public HttpSink {
public:
    bool Open() override {
        ++opened;
        return true;
    }
    bool Write(const char* data, std::size_t size) override {
        body.append(data, size);
        return true;
    }
    bool Cancelled() override { return false; }
    int opened = 0;
    std::string body;
};

TEST(HttpExchangeTest, OnlyHttpAndHttpsAreSpoken) {
    const char* refused[] = {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/",
                             "dict://127.0.0.1/"};
    for (const char* url : refused) {
        Collect sink;
        HttpRequest request;
        request.url = url;
        const HttpOutcome outcome = PerformHttp(request, sink);
        EXPECT_EQ(outcome.result, HttpResult::kNoConnection) << url;
        EXPECT_EQ(sink.opened, 0) << url;
        EXPECT_EQ(sink.body, "") << url;
    }
}

TEST(HttpExchangeTest, RedirectsFollowOnlyToHttp) {
    net_test::LoopbackServer server([](const net_test::Request& request) {
        const std::string line = request.RequestLine();
        if (line.find("/to-file") != std::string::npos) {
            return net_test::Reply{302, "", false, "Location: file:///etc/hostname\r\n"};
        }
        if (line.find("/to-http") != std::string::npos) {
            return net_test::Reply{302, "", false, "Location: /target\r\n"};
        }
        return net_test::Reply{200, "target", false};
    });
    Collect followed;
    HttpRequest request;
    request.url = server.Url("/to-http");
    EXPECT_EQ(PerformHttp(request, followed).result, HttpResult::kDone);
    EXPECT_EQ(followed.body, "target");

    Collect refused;
    request.url = server.Url("/to-file");
    EXPECT_NE(PerformHttp(request, refused).result, HttpResult::kDone);
    EXPECT_EQ(refused.body, "");
}

TEST(HttpExchangeTest, SinkRefusalStopsBeforeTheRequestGoesOut) {
    net_test::LoopbackServer server([](const net_test::Request&) {
        return net_test::Reply{200, "x", false};
    });
    struct Refuse : Collect {
        bool Open() override { return false; }
    } sink;
    HttpRequest request;
    request.url = server.Url("/");
    request.post = true;
    request.body = "a=1";
    EXPECT_EQ(PerformHttp(request, sink).result, HttpResult::kSinkRefused);
    EXPECT_EQ(server.RequestCount(), 0);
}

}  // namespace
}  // namespace net
}  // namespace port
