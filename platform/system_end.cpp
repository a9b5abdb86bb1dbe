#include "platform/system_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "core/debug/log.h"
#include "port/input/event_pump.h"

namespace KS50 {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSignals[] = {SIGTERM, SIGINT};
// The byte that stops the watching thread; a signal's byte is its number.
constexpr unsigned char kStop = 0;

std::atomic<int> gWriteEnd{-1};
std::atomic<int> gAsked{0};
std::atomic<Clock::rep> gCameBack{0};
// A close is under way or the main loop is over: the frames' bound no longer holds.
std::atomic<bool> gOnlyTheCloseBound{false};
struct sigaction gBefore[sizeof kSignals / sizeof kSignals[0]];

// Only what a signal handler may do: one write, errno kept.
void Take(int signal) {
    const int saved = errno;
    const int end = gWriteEnd.load();
    if (end >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = write(end, &byte, 1);
    }
    errno = saved;
}

const char* NameOf(int signal) {
    return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

Clock::rep Now() {
    return Clock::now().time_since_epoch().count();
}

// Ends the program without its main loop: on standard error first, which takes no lock, then
// in the log.
[[noreturn]] void EndWithoutTheMainLoop(int signal, const std::string& why) {
    const std::string line = std::string(NameOf(signal)) + ": " + why +
                             "; the program ends now, its stored data as last committed";
    const std::string error = "quennary: " + line + "\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, error.data(), error.size());
    Log(line.c_str());
    _exit(TSystemEnd::ExitCodeFor(signal));
}

}  // namespace

TSystemEnd::TSystemEnd() {
    gAsked = 0;
    gCameBack = 0;
    gOnlyTheCloseBound = false;
    if (pipe2(pipe_, O_CLOEXEC) != 0) {
        Log("The system's end signals could not be taken: no pipe");
        return;
    }
    fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
    gWriteEnd = pipe_[1];
    struct sigaction take = {};
    take.sa_handler = &Take;
    sigemptyset(&take.sa_mask);
    take.sa_flags = SA_RESTART;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        sigaction(kSignals[i], &take, &gBefore[i]);
    }
    watcher_ = std::thread([this] { Watch(); });
}

TSystemEnd::~TSystemEnd() {
    if (pipe_[0] < 0) {
        return;
    }
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        sigaction(kSignals[i], &gBefore[i], nullptr);
    }
    gWriteEnd = -1;
    const unsigned char stop = kStop;
    while (write(pipe_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
    close(pipe_[0]);
    close(pipe_[1]);
}

void TSystemEnd::MainLoopCameBack() {
    gCameBack = Now();
}

void TSystemEnd::CloseUnderWay() {
    gOnlyTheCloseBound = true;
}

void TSystemEnd::MainLoopEnded() {
    gOnlyTheCloseBound = true;
}

int TSystemEnd::Asked() {
    return gAsked.load();
}

void TSystemEnd::Watch() {
    Clock::rep asked_at = 0;
    for (;;) {
        struct pollfd wait = {pipe_[0], POLLIN, 0};
        // Once asked, the main loop's comings back are looked at ten times a second.
        const int ready = poll(&wait, 1, gAsked != 0 ? 100 : -1);
        if (ready > 0) {
            unsigned char byte = kStop;
            if (read(pipe_[0], &byte, 1) == 1) {
                if (byte == kStop) {
                    return;
                }
                // A later signal changes nothing: the close it asks for is under way.
                if (gAsked == 0) {
                    asked_at = Now();
                    gAsked = byte;
                    Log((std::string(NameOf(byte)) +
                         ": the system asks the program to end; its close is tried once")
                            .c_str());
                    port::EventPump::PostCloseRequest();
                }
            }
        }
        const int signal = gAsked;
        if (signal == 0) {
            continue;
        }
        const Clock::rep now = Now();
        const Clock::rep last = std::max(asked_at, gCameBack.load());
        const auto away = Clock::duration(now - last);
        const auto since = Clock::duration(now - asked_at);
        if (away >= kMainLoopAway && !gOnlyTheCloseBound) {
            EndWithoutTheMainLoop(signal, "the main loop did not come back for " +
                                              std::to_string(kMainLoopAway.count()) + " s");
        }
        if (since >= kLongestClose) {
            EndWithoutTheMainLoop(signal, "the close did not end the program within " +
                                              std::to_string(kLongestClose.count()) + " s");
        }
    }
}

}  // namespace KS50
