// Connecting to a local socket that is not there yet: a program that has just taken its
// single-instance lock makes its socket a moment later, and a second start that comes in between
// must wait for it within its bound, not give up at once.
#include "port/host/local_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "tests/hang_bound.h"
#include "tests/port/support/temp_folder.h"

namespace port {
namespace {

// Whether the thread sits in a sleep, as ConnectLocal does between its tries:
// /proc/self/task/<id>/syscall starts with the number of the call a thread is blocked in.
bool Sleeping(long thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return in >> number && (number == SYS_nanosleep || number == SYS_clock_nanosleep);
}

TEST(LocalSocket, AConnectWaitsForASocketNotMadeOrNotListeningYet) {
    for (const bool boundEarly : {false, true}) {
        SCOPED_TRACE(boundEarly ? "bound, not listening yet" : "not made yet");
        port_test::TempFolder folder;
        const std::string path = folder / "game.sock";
        const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(listening, 0);
        struct sockaddr_un address;
        std::memset(&address, 0, sizeof(address));
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        const auto bind_ = [&] {
            return bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        };
        if (boundEarly) {
            ASSERT_EQ(bind_(), 0);
        }
        std::atomic<long> asker{0};
        std::atomic<int> connected{-2};
        std::thread ask([&] {
            asker = syscall(SYS_gettid);
            connected = ConnectLocal(path, ks50_testing::kHangMilliseconds);
        });
        // Once it has tried and is waiting to try again (or has given up), however late a
        // loaded machine runs it.
        ASSERT_TRUE(ks50_testing::WaitUntil(
            [&] { return connected != -2 || (asker != 0 && Sleeping(asker)); }));
        EXPECT_EQ(connected, -2) << "it gave up at once";
        if (!boundEarly) {
            ASSERT_EQ(bind_(), 0);
        }
        ASSERT_EQ(listen(listening, 1), 0);
        ask.join();
        EXPECT_GE(connected, 0);
        if (connected >= 0) {
            close(connected);
        }
        close(listening);
    }
}

}  // namespace
}  // namespace port
