#include "port/net/http_exchange.h"

#include <curl/curl.h>

#include <mutex>

namespace port {
namespace net {

const char kHttpUserAgent[] = "lhlib";

namespace {

constexpr long kMaxRedirects = 5;

void InitLibraryOnce() {
    // curl_global_init is not thread-safe on every build of the library: once, before any
    // exchange, whichever worker comes first.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TExchange {
    HttpSink* sink;
    bool opened = false;
    bool sinkRefused = false;
    bool cancelled = false;
};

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

size_t OnBody(char* data, size_t size, size_t count, void* context) {
    TExchange& exchange = *static_cast<TExchange*>(context);
    const size_t bytes = size * count;
    if (exchange.sink->Cancelled()) {
        exchange.cancelled = true;
        return 0;
    }
    return exchange.sink->Write(data, bytes) ? bytes : 0;
}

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
    InitLibraryOnce();
    HttpOutcome outcome;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        outcome.result = HttpResult::kNoConnection;
        outcome.error = "no transfer handle";
        return outcome;
    }
    TExchange exchange;
    exchange.sink = &sink;
    char errorText[CURL_ERROR_SIZE] = {0};

    curl_slist* headers = nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kHttpUserAgent);
    // Worker threads must not get SIGALRM from name resolution.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeouts.connectMilliseconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeouts.totalMilliseconds));
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, OnPrerequest);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    if (request.post) {
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        // Servers of this kind do not answer "100 Continue"; waiting for it only delays.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    }

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.statusCode);
    outcome.errorCode = int(code);
    if (code != CURLE_OK) {
        outcome.error = errorText[0] ? errorText : curl_easy_strerror(code);
    }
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
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return outcome;
}

}  // namespace net
}  // namespace port
