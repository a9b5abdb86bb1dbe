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

// A writer running in a child process; `report` reads the steps it commits.
struct TWriterChild {
    pid_t pid = -1;
    int report = -1;
};

// Forks a child that runs `prepare`, then `writer`, reporting each committed step through a
// pipe; pid -1 when the child could not be started.
inline TWriterChild StartWriter(const std::function<void()>& prepare,
                                const std::function<void(const TReportCommit&)>& writer) {
    int report[2];
    if (pipe(report) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return {};
    }
    if (child == 0) {
        close(report[0]);
        prepare();
        writer([&](int step) {
            if (write(report[1], &step, sizeof step) != sizeof step) {
                _exit(3);
            }
        });
        _exit(2);
    }
    close(report[1]);
    return {child, report[0]};
}

// Runs `writer` in a child process, which commits step after step forever and reports each;
// kills the child with SIGKILL once it reported at least `steps`. Returns the last step the
// child reported, or -1 when it died on its own or reported fewer.
inline int KillWriterAfter(int steps, const std::function<void(const TReportCommit&)>& writer) {
    const TWriterChild child = StartWriter([] {}, writer);
    if (child.pid < 0) {
        return -1;
    }
    int committed = -1;
    int value = 0;
    while (committed < steps && read(child.report, &value, sizeof value) == sizeof value) {
        committed = value;
    }
    kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
    // The child may have committed a few more before it died; drain what it reported.
    while (read(child.report, &value, sizeof value) == sizeof value) {
        committed = value;
    }
    close(child.report);
    return WIFSIGNALED(status) && committed >= steps ? committed : -1;
}

// Runs `writer` in a child process whose storage fault hook kills it at its Nth write of
// stored data (a chosen moment, counted, never timed). Returns the last step the child
// reported before it died, 0 when none; -1 when it was not killed (it ended on its own).
inline int KillWriterAtWrite(int n, const std::function<void(const TReportCommit&)>& writer) {
    const TWriterChild child =
        StartWriter([n] { SetStorageFault(("kill:" + std::to_string(n)).c_str()); }, writer);
    if (child.pid < 0) {
        return -1;
    }
    int last = 0;
    int value = 0;
    while (read(child.report, &value, sizeof value) == sizeof value) {
        last = value;
    }
    close(child.report);
    int status = 0;
    waitpid(child.pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? last : -1;
}

}  // namespace test
}  // namespace KS50
