#include "port/net/http_exchange.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "tests/port/support/temp_folder.h"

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

// Limits that only a hang reaches (ten minutes).
constexpr HttpTimeouts kPatientTimeouts{600000, 600000};

// An HTTPS server on 127.0.0.1 with a self-signed certificate, run by Python's standard
// library in a child process of the test. openssl and python3 are installed with the test
// dependencies (scripts/deps): a server that cannot start is a failure, never a check left out.
class SelfSignedServer {
public:
    SelfSignedServer() {
        const std::string cert = folder_ / "cert.pem";
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
            "/CN=127.0.0.1 -keyout " +
            cert + " -out " + cert + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            error_ = "openssl could not make a certificate: " + command;
            return;
        }
        std::ofstream(folder_ / "serve.py") << R"(import http.server, ssl, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", "6")
        self.end_headers()
        self.wfile.write(b"secret")
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1])
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(sys.argv[2] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
server.serve_forever()
)";
        const std::string script = folder_ / "serve.py";
        const std::string portFile = folder_ / "port";
        const char* argv[] = {"python3", script.c_str(), cert.c_str(), portFile.c_str(), nullptr};
        if (posix_spawnp(&pid_, "python3", nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            pid_ = -1;
            error_ = "python3 could not be started";
            return;
        }
        // However long a loaded machine takes to start it: a server that dies shows as a
        // failure, one that hangs as the test's time-out.
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            std::ifstream in(portFile);
            if (in >> port_) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
        error_ = "the TLS server ended before it took connections";
    }
    ~SelfSignedServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    int Port() const { return port_; }
    // Why the server is not running (empty while it runs).
    const std::string& Error() const { return error_; }

private:
    port_test::TempFolder folder_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string error_;
};

TEST(HttpExchangeTest, HttpsRefusesACertificateNobodyVouchesFor) {
    SelfSignedServer server;
    ASSERT_NE(server.Port(), 0) << server.Error();
    setenv("no_proxy", "*", 1);
    for (const char* scheme : {"https", "HTTPS"}) {
        Collect sink;
        HttpRequest request;
        request.url = std::string(scheme) + "://127.0.0.1:" + std::to_string(server.Port()) + "/";
        // The handshake with a server in Python can take longer than the game's limits on a
        // loaded machine; the refusal is what is tested, not the time.
        request.timeouts = kPatientTimeouts;
        const HttpOutcome outcome = PerformHttp(request, sink);
        EXPECT_EQ(outcome.result, HttpResult::kNoConnection) << scheme;
        EXPECT_EQ(outcome.errorCode, int(CURLE_PEER_FAILED_VERIFICATION)) << scheme;
        EXPECT_EQ(sink.body, "") << scheme;
    }
}

}  // namespace
}  // namespace net
}  // namespace port
