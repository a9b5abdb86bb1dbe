// Lets a test fork only once the instance lock's listener has settled into its wait: a fork
// taken while that thread still allocates copies the sanitizer's allocator lock held, and the
// child then waits on it for good.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace port_test {

// Returns once another thread of this process sits in poll(2), as the instance lock's listener
// does in its wait: /proc/self/task/<id>/syscall starts with the number of the call a thread
// is blocked in. Waits on that state, not for a time, however late a loaded machine runs it.
inline void WaitForAThreadInPoll() {
    const std::string self = std::to_string(syscall(SYS_gettid));
    for (;;) {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            if (task.path().filename() == self) {
                continue;
            }
            std::ifstream in(task.path() / "syscall");
            long number = -1;
            if (in >> number && (number == SYS_poll || number == SYS_ppoll)) {
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace port_test
