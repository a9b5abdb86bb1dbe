/*
 * Checks which addresses the filter lets through, that an accepted one reaches the opener program
 * as a single argument, and that a refused one starts nothing. A shell script stands in for the
 * opener. It runs as a separate process, so the tests learn what it received from a file in a
 * temporary folder.
 */
#include "port/shell/open_url.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/port/support/temp_folder.h"

namespace port {
namespace {

TEST(OpenUrl, OnlyWebAddressesPassTheFilter) {
    struct Case {
        const char* url;
        bool openable;
    };
    // The scheme is matched without regard to case and a host must follow the slashes. Control
    // characters such as a newline or 0x7F refuse the address; a space is allowed inside it but
    // not in front.
    const Case cases[] = {
        {"http://example.com", true},
        {"https://example.com/path?q=1&r=2", true},
        {"HTTPS://Example.com", true},
        {"http://example.com/a page", true},  // handed over as one argument, never split
        {"http://", false},
        {"https:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"/usr/bin/xterm", false},
        {"xterm -e sh", false},
        {"-e http://example.com", false},
        {" http://example.com", false},
        {"httpx://example.com", false},
        {"http://example.com\nrm -rf ~", false},
        {"http://exa\x7Fmple.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOpenableUrl(c.url), c.openable) << c.url;
    }
}

// A stand-in opener that writes its arguments, one per line, into a file beside it.
class FakeOpener {
public:
    // The script writes to a ".part" file and renames it when done, so the file at output_ is
    // complete from the moment it exists and Arguments() cannot read half of it.
    FakeOpener() {
        script_ = folder_ / "opener";
        output_ = folder_ / "arguments";
        std::ofstream out(script_);
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << output_
            << ".part'\nmv '" << output_ << ".part' '" << output_ << "'\n";
        // Closed before anyone runs it: Linux refuses to execute a file that is still open for
        // writing.
        out.close();
        chmod(script_.c_str(), 0700);
    }
    const std::string& Path() const { return script_; }
    // The arguments the opener received, however long a loaded machine takes to start it (an
    // opener that never runs shows as the test's time-out).
    std::string Arguments() const {
        for (;;) {
            std::ifstream in(output_);
            if (in) {
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    bool Ran() const { return access(output_.c_str(), F_OK) == 0; }

private:
    port_test::TempFolder folder_;
    std::string script_;
    std::string output_;
};

TEST(OpenUrl, StartsTheOpenerWithTheAddressAsItsOnlyArgument) {
    FakeOpener opener;
    // A shell on the way would split this at the space and the "&" and expand $(...) and the
    // backquotes, so the line received would differ from the address.
    const std::string url = "https://example.com/a page?x=$(touch /tmp/x)&y=`id`";
    ASSERT_TRUE(OpenUrl(url, opener.Path()));
    EXPECT_EQ(opener.Arguments(), url + "\n");
}

TEST(OpenUrl, RefusedAddressesStartNothing) {
    FakeOpener opener;
    EXPECT_FALSE(OpenUrl("file:///etc/passwd", opener.Path()));
    EXPECT_FALSE(OpenUrl("http://", opener.Path()));
    // An opener started by mistake would run on its own time; the pause gives it a chance to leave
    // its file before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(opener.Ran());
}

TEST(OpenUrl, AMissingOpenerIsReported) {
    port_test::TempFolder folder;
    // Both forms must report the failure: a full path to a missing file, and a bare name without a
    // slash.
    EXPECT_FALSE(OpenUrl("http://example.com", folder / "no-such-opener"));
    EXPECT_FALSE(OpenUrl("http://example.com", "ks50-no-such-opener-on-path"));
}

}  // namespace
}  // namespace port
