// Metrics upload and post-settings. At shutdown the play metrics ("user:metrics.txt") are
// posted to the metrics service on the host named by the setting `site`, unless the service's
// post-settings document ("user:postsettings.xml", fetched first) switches the upload off.
#pragma once

namespace KS50 {

// The rule that reads "user:postsettings.xml" is IsPostMetricsDisabled (platform/platform.h).
// True when the metrics upload is enabled (`postmetrics` set and not disabled); with fetch
// true a fresh post-settings document is downloaded first. A download replaces the stored
// document only after a complete, successful reply.
bool FetchPostSettings(bool fetch);
// Posts "user:metrics.txt" (its first 65,536 bytes) when it holds anything; returns when the
// upload has ended or the wait bound has passed.
void PostMetrics();
// What the application object does while it is destroyed: FetchPostSettings(true), then
// PostMetrics when that answered true. Bounded by twice the wait bound.
void PostMetricsAtShutdown();

// Each of the two shutdown waits gives up after this long so that the program always exits
// (5000 ms unless changed).
void SetMetricsWaitLimit(int milliseconds);
int GetMetricsWaitLimit();

}  // namespace KS50
