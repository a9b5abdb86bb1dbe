#include "services/metrics/post_metrics.h"

#include "core/debug/log.h"
#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "core/settings/settings_flag.h"
#include "core/text/format.h"
#include "platform/http/simple_http.h"
#include "platform/platform.h"
#include "port/time/clock.h"

namespace KS50 {

namespace {

const char kPostSettingsFile[] = "user:postsettings.xml";
const char kMetricsFile[] = "user:metrics.txt";
// No real service is known to this build: a reserved name that never resolves, so that
// nothing leaves the machine until a game names its own `site`.
const char kDefaultSite[] = "metrics.ks50.invalid";
const char kGameVariant[] = "windows";  // what the service knows this family of builds by
constexpr int kMaxMetricsBytes = 65536;
constexpr int kPollMilliseconds = 50;

int gWaitLimit = 5000;

TString Site() {
    return TSettings::Get("site", kDefaultSite);
}

// Starts the prepared request and waits for its end, at most the wait bound; the transfer
// has the same bound, so it does not outlive the wait by much either.
int RunBounded(TSimpleHttp& http) {
    port::net::HttpTimeouts timeouts;
    timeouts.connectMilliseconds = gWaitLimit;
    timeouts.totalMilliseconds = gWaitLimit;
    http.SetTimeouts(timeouts);
    http.Start(kHttpNoCacheWrite);
    int waited = 0;
    while (http.GetStatus() == 0 && waited < gWaitLimit) {
        port::SleepMilliseconds(kPollMilliseconds);
        waited += kPollMilliseconds;
    }
    return http.GetStatus();
}

void StorePostSettings(const char* text) {
    // Replaced whole, never cut by a kill while it is written.
    FileRewrite(kPostSettingsFile, TString(text));
}

}  // namespace

void SetMetricsWaitLimit(int milliseconds) {
    gWaitLimit = milliseconds;
}

int GetMetricsWaitLimit() {
    return gWaitLimit;
}

bool FetchPostSettings(bool fetch) {
    if (!settings_flag("postmetrics")) {
        return false;
    }
    if (IsPostMetricsDisabled()) {
        return false;
    }
    if (!fetch) {
        return true;
    }
    const TString gameName = TSettings::Get("gamename", "");
    const TString query = TSettings::Get("postsettingsparam", "?game=" + gameName);
    TSimpleHttp http;
    // Fetched into memory: a broken or refused download must not replace the last good file.
    http.SetRequest(Format("http://%s/servlet/postSettings%s", Site(), query), false, "");
    if (RunBounded(http) == 1) {
        const long code = http.GetResponseCode();
        if (code >= 200 && code < 300 && http.GetContents() != nullptr) {
            StorePostSettings(http.GetContents());
        }
    }
    return !IsPostMetricsDisabled();
}

void PostMetrics() {
    if (!FileExists(kMetricsFile)) {
        return;
    }
    TString metrics;
    {
        TFile file;
        if (!file.Open(kMetricsFile, kFileRead)) {
            return;
        }
        std::string buffer(kMaxMetricsBytes + 1, '\0');
        const int got = file.Read(&buffer[0], kMaxMetricsBytes);
        if (got <= 0) {
            return;
        }
        buffer.resize(std::size_t(got));
        metrics = TString(buffer.c_str());
    }
    const TString game = TSettings::Get("lhgamehandle", "");
    const TString version = TSettings::Get("version", "");
    const TString portal = TSettings::Get("portalname", "");
    const TString guid = TSettings::Get("postmetricsid", TSettings::Get("computerid", ""));

    TSimpleHttp http;
    http.SetRequest(Format("http://%s/servlet/exitStats", Site()), true, "");
    http.AddParameter("game", game);
    http.AddParameter("game_version", version);
    http.AddParameter("game_variant", kGameVariant);
    http.AddParameter("portalname", portal);
    http.AddParameter("guid", guid);
    http.AddParameter("game_data", metrics);
    Log(
        Format("PostMetrics{ game = '%s', game_version = '%s', game_variant = '%s', "
               "portalname = '%s', guid = '%s' }",
               game, version, kGameVariant, portal, guid));
    RunBounded(http);
}

void PostMetricsAtShutdown() {
    if (FetchPostSettings(true)) {
        PostMetrics();
    }
}

}  // namespace KS50
