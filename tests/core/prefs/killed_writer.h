#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "core/files/storage_faults.h"

namespace KS50 {
namespace test {

// Tells the parent that a step is committed.
using TReportCommit = std::function<void(int step)>;

// Runs `writer` in a child process, which commits step after step forever and reports each;
// kills the child with SIGKILL once it reported at least `steps`. Returns the last step the
// child reported, or -1 when it died on its own or reported fewer.
inline int KillWriterAfter(int steps, const std::function<void(const TReportCommit&)>& writer) {
    int report[2];
    if (pipe(report) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (child == 0) {
        close(report[0]);
        writer([&](int step) {
            if (write(report[1], &step, sizeof step) != sizeof step) {
                _exit(3);
            }
        });
        _exit(2);
    }
    close(report[1]);
    int committed = -1;
    int value = 0;
    while (committed < steps && read(report[0], &value, sizeof value) == sizeof value) {
        committed = value;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The child may have committed a few more before it died; drain what it reported.
    while (read(report[0], &value, sizeof value) == sizeof value) {
        committed = value;
    }
    close(report[0]);
    return WIFSIGNALED(status) && committed >= steps ? committed : -1;
}

// Runs `writer` in a child process whose storage fault hook kills it at its Nth write of
// stored data (a chosen moment, counted, never timed). Returns the last step the child
// reported before it died, 0 when none; -1 when it was not killed (it ended on its own).
inline int KillWriterAtWrite(int n, const std::function<void(const TReportCommit&)>& writer) {
    int report[2];
    if (pipe(report) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (child == 0) {
        close(report[0]);
        SetStorageFault(("kill:" + std::to_string(n)).c_str());
        writer([&](int step) {
            if (write(report[1], &step, sizeof step) != sizeof step) {
                _exit(3);
            }
        });
        _exit(2);
    }
    close(report[1]);
    int last = 0;
    int value = 0;
    while (read(report[0], &value, sizeof value) == sizeof value) {
        last = value;
    }
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? last : -1;
}

}  // namespace test
}  // namespace KS50
