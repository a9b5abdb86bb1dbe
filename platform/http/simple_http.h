// TSimpleHttp: the framework's minimal HTTP client. One request at a time, run on a worker
// thread of its own and polled by the owner until it has ended:
//   SetRequest, AddParameter..., Start, GetStatus until not 0, GetContents when it is 1.
#pragma once

#include <memory>

#include "core/text/string.h"
#include "port/net/http_exchange.h"

namespace KS50 {

class THttpTransfer;

// Start flag bit 0: a plain GET bypasses caches on the way. Bit 1 asked to accept a
// certificate for another host name; names are always checked, so it has no effect.
constexpr int kHttpNoCacheWrite = 1;
constexpr int kHttpIgnoreCertificateName = 2;

class TSimpleHttp {
public:
    TSimpleHttp();
    virtual ~TSimpleHttp();
    TSimpleHttp(const TSimpleHttp&) = delete;
    TSimpleHttp& operator=(const TSimpleHttp&) = delete;

    // A new request; an empty destination keeps the reply in memory. The previous transfer is
    // released: if it still runs it ends by itself and its result is never seen.
    void SetRequest(const TString& url, bool post, const TString& destinationFile);
    void AddParameter(const TString& name, const TString& value);
    void AddIntParameter(const TString& name, int value);
    // Starts the request on a new worker thread; calling it again sends the request again.
    void Start(int flags);
    // 0 running, 1 done, 2 failed or no transfer, 3 destination file not writable.
    int GetStatus() const;
    // The NUL-terminated reply when the status is 1 and it was kept in memory; valid until
    // the next SetRequest or Start, or the client's end.
    const char* GetContents() const;
    // The server's HTTP status code of the finished transfer; 0 when none arrived.
    long GetResponseCode() const;

    // Bounds of each later transfer (every network wait has a bound).
    void SetTimeouts(const port::net::HttpTimeouts& timeouts) { timeouts_ = timeouts; }

    // What the request would send: the address (with GET parameters) and the POST body.
    const TString& GetUrl() const { return url_; }
    const TString& GetFormBody() const { return form_; }

private:
    void ReleaseTransfer();

    TString url_;
    TString destination_;
    TString form_;
    bool firstParameter_ = false;
    bool post_ = false;
    std::shared_ptr<THttpTransfer> transfer_;
    port::net::HttpTimeouts timeouts_;
};

// The form encoding: every byte outside the unreserved ASCII set (letters, digits, "-", ".",
// "_", "~") becomes "%" and two upper-case hexadecimal digits; UTF-8 text goes byte by byte.
TString UrlEncode(const TString& text);

}  // namespace KS50
