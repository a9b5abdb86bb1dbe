// One HTTP or HTTPS exchange over libcurl, run to its end on the calling thread. The caller
// (a worker thread of the HTTP client) hands the reply to a sink as it arrives.
//
// Every exchange checks the server's certificate and host name, is bounded by a connect and
// a total time-out, speaks only HTTP and HTTPS (also across redirects), takes its proxy from
// the environment (http_proxy, https_proxy, no_proxy) and introduces itself as "lhlib".
#pragma once

#include <cstddef>
#include <string>

namespace port {
namespace net {

struct HttpTimeouts {
    int connectMilliseconds = 10000;
    int totalMilliseconds = 60000;
};

struct HttpRequest {
    std::string url;
    bool post = false;
    std::string body;  // POST only: form-encoded bytes, sent exactly as given
    HttpTimeouts timeouts;
};

// Receives one exchange's reply; every call comes from the thread running the exchange.
class HttpSink {
public:
    virtual ~HttpSink() = default;
    // The connection stands and the request is about to go out. False ends the exchange
    // before anything is sent.
    virtual bool Open() = 0;
    // The next piece of the reply body. False ends the exchange.
    virtual bool Write(const char* data, std::size_t size) = 0;
    // Asked often while the exchange waits or reads; true ends it at the next chance.
    virtual bool Cancelled() = 0;
};

enum class HttpResult {
    kDone,          // the whole reply was read (whatever the server's status code)
    kNoConnection,  // no connection came up (refused, unknown host, connect time-out, TLS)
    kFailed,        // the connection stood but the exchange broke off or timed out
    kSinkRefused,   // Open returned false: nothing was sent
    kCancelled,     // Cancelled returned true
};

struct HttpOutcome {
    HttpResult result = HttpResult::kFailed;
    long statusCode = 0;  // the server's last status code, 0 when none arrived
    int errorCode = 0;    // the transfer library's code, 0 on success
    std::string error;    // its text, empty on success
};

HttpOutcome PerformHttp(const HttpRequest& request, HttpSink& sink);

// The user agent every exchange sends.
extern const char kHttpUserAgent[];

}  // namespace net
}  // namespace port
