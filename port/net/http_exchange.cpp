/*
 * Runs one blocking HTTP exchange through a libcurl that is loaded at first use. PerformHttp gets
 * the shared function table from Curl, sets up a transfer handle and lets libcurl call back on the
 * same thread: OnPrerequest opens the sink, OnBody feeds it and OnProgress asks whether to stop.
 * The callbacks can end the transfer just by returning a code, so they note the reason in a
 * TExchange on the caller's stack. PerformHttp reads those flags afterwards to tell a refusal, a
 * cancel, a failed connection and a broken transfer apart.
 */
#include "port/net/http_exchange.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>

namespace port {
namespace net {

const char kHttpUserAgent[] = "lhlib";

namespace {

constexpr long kMaxRedirects = 5;

// libcurl with the TLS, name and authentication libraries under it is a quarter of the
// libraries the program would load at every start, for a few exchanges much later; it is
// loaded at the first exchange instead. Its interface has kept this name since 2006.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// The libcurl functions in use, found by name at run time. The pointers may be called only while
// error is empty; after a failed load some or all of them are null.
struct CurlApi {
    CURLcode (*globalInit)(long flags) = nullptr;
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL* curl, CURLoption option, ...) = nullptr;
    CURLcode (*easyPerform)(CURL* curl) = nullptr;
    CURLcode (*easyGetinfo)(CURL* curl, CURLINFO info, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode code) = nullptr;
    void (*easyCleanup)(CURL* curl) = nullptr;
    curl_slist* (*slistAppend)(curl_slist* list, const char* text) = nullptr;
    void (*slistFreeAll)(curl_slist* list) = nullptr;
    std::string error;  // why the library is not there; empty when it is
};

// The function type is deduced from the table's member, so that member's declaration must match
// the library's real signature; dlsym cannot check it.
template <typename Function>
bool Find(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

CurlApi LoadCurl() {
    CurlApi api;
    // Kept for the whole run: exchanges may start until the process ends.
    void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror clears its message when read, so the one result is kept and tested.
        const char* why = dlerror();
        api.error = std::string("HTTP is not available: ") + (why ? why : kCurlLibrary);
        return api;
    }
    const bool found = Find(library, "curl_global_init", &api.globalInit) &&
                       Find(library, "curl_easy_init", &api.easyInit) &&
                       Find(library, "curl_easy_setopt", &api.easySetopt) &&
                       Find(library, "curl_easy_perform", &api.easyPerform) &&
                       Find(library, "curl_easy_getinfo", &api.easyGetinfo) &&
                       Find(library, "curl_easy_strerror", &api.easyStrerror) &&
                       Find(library, "curl_easy_cleanup", &api.easyCleanup) &&
                       Find(library, "curl_slist_append", &api.slistAppend) &&
                       Find(library, "curl_slist_free_all", &api.slistFreeAll);
    if (!found) {
        api.error = std::string("HTTP is not available: ") + kCurlLibrary + " lacks a function";
        return api;
    }
    // curl_global_init is not thread-safe on every build of the library: once, before any
    // exchange, whichever worker comes first.
    api.globalInit(CURL_GLOBAL_DEFAULT);
    return api;
}

// The first caller loads the library while concurrent callers wait in call_once. A failed load is
// remembered too: later exchanges get the same error without another attempt.
const CurlApi& Curl() {
    static std::once_flag once;
    static CurlApi api;
    std::call_once(once, [] { api = LoadCurl(); });
    return api;
}

// What the callbacks share with PerformHttp during one exchange. opened means that a connection
// stood at least once, even if the sink then refused.
struct TExchange {
    HttpSink* sink;
    bool opened = false;
    bool sinkRefused = false;
    bool cancelled = false;
};

// libcurl calls this once a connection is ready and before the request is sent, again for a
// followed redirect. The opened flag limits the sink to one Open per exchange.
int OnPrerequest(void* context, char*, char*, int, int) {
    TExchange& exchange = *static_cast<TExchange*>(context);
    if (exchange.opened) {
        return CURL_PREREQFUNC_OK;  // a redirect's second request
    }
    exchange.opened = true;
    if (!exchange.sink->Open()) {
        exchange.sinkRefused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// Returning a count other than the one received makes libcurl abort. A cancel is flagged first; a
// Write that returns false sets no flag, so that exchange ends as kFailed.
size_t OnBody(char* data, size_t size, size_t count, void* context) {
    TExchange& exchange = *static_cast<TExchange*>(context);
    const size_t bytes = size * count;
    if (exchange.sink->Cancelled()) {
        exchange.cancelled = true;
        return 0;
    }
    return exchange.sink->Write(data, bytes) ? bytes : 0;
}

// Also runs while no data arrives, so a cancel can take effect during connecting or a silent wait.
// A non-zero result aborts the transfer.
int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    TExchange& exchange = *static_cast<TExchange*>(context);
    if (exchange.sink->Cancelled()) {
        exchange.cancelled = true;
        return 1;
    }
    return 0;
}

}  // namespace

HttpOutcome PerformHttp(const HttpRequest& request, HttpSink& sink) {
    const CurlApi& api = Curl();
    HttpOutcome outcome;
    if (!api.error.empty()) {
        outcome.result = HttpResult::kNoConnection;
        outcome.error = api.error;
        return outcome;
    }
    CURL* curl = api.easyInit();
    if (curl == nullptr) {
        outcome.result = HttpResult::kNoConnection;
        outcome.error = "no transfer handle";
        return outcome;
    }
    TExchange exchange;
    exchange.sink = &sink;
    char errorText[CURL_ERROR_SIZE] = {0};

    curl_slist* headers = nullptr;
    // easySetopt is variadic and converts nothing: numeric options need a real long, hence 1L and
    // the casts, and the large size option needs a curl_off_t.
    api.easySetopt(curl, CURLOPT_URL, request.url.c_str());
    api.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    api.easySetopt(curl, CURLOPT_USERAGENT, kHttpUserAgent);
    // Worker threads must not get SIGALRM from name resolution.
    api.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api.easySetopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    api.easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    api.easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    api.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeouts.connectMilliseconds));
    api.easySetopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeouts.totalMilliseconds));
    api.easySetopt(curl, CURLOPT_PREREQFUNCTION, OnPrerequest);
    api.easySetopt(curl, CURLOPT_PREREQDATA, &exchange);
    api.easySetopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    api.easySetopt(curl, CURLOPT_WRITEDATA, &exchange);
    // Progress reporting is off by default, and OnProgress would not be called without this.
    api.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    api.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api.easySetopt(curl, CURLOPT_XFERINFODATA, &exchange);
    if (request.post) {
        headers = api.slistAppend(headers, "Content-Type: application/x-www-form-urlencoded");
        // Servers of this kind do not answer "100 Continue"; waiting for it only delays.
        headers = api.slistAppend(headers, "Expect:");
        api.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
        api.easySetopt(curl, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes, which would otherwise end it early.
        // libcurl does not copy the body, so request.body must stay unchanged until easyPerform
        // returns.
        api.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        api.easySetopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    }

    const CURLcode code = api.easyPerform(curl);
    // Asked after a failure as well: a time-out in the middle of a reply can leave status 200
    // beside kFailed.
    api.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.statusCode);
    outcome.errorCode = int(code);
    if (code != CURLE_OK) {
        outcome.error = errorText[0] ? errorText : api.easyStrerror(code);
    }
    // The order matters. A refusing sink has opened set too, so it must be tested before the last
    // branch, and a cancel during connecting leaves opened false, so it must come before
    // kNoConnection. A redirect whose second connection fails counts as kFailed, because the first
    // one stood.
    if (code == CURLE_OK) {
        outcome.result = HttpResult::kDone;
    } else if (exchange.sinkRefused) {
        outcome.result = HttpResult::kSinkRefused;
    } else if (exchange.cancelled) {
        outcome.result = HttpResult::kCancelled;
    } else if (!exchange.opened) {
        outcome.result = HttpResult::kNoConnection;
    } else {
        outcome.result = HttpResult::kFailed;
    }
    // The transfer uses the header list in place, so it is freed only now; for a GET it is null,
    // which the function accepts.
    api.slistFreeAll(headers);
    api.easyCleanup(curl);
    return outcome;
}

}  // namespace net
}  // namespace port
