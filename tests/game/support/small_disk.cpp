#include "tests/game/support/small_disk.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/game/support/play_harness.h"

namespace play_test {

namespace {

// Mounts the small file system over the data folder ($1) in the namespace, with what the folder
// held beside it in "$1.before", runs the program, and keeps what the run left in "$1.after".
constexpr const char* kMountAndRun =
    "d=\"$1\"; shift\n"
    "mount -t tmpfs -o size=16m tmpfs \"$d\" || exit 97\n"
    "cp -a \"$d.before/.\" \"$d/\" || exit 98\n"
    "\"$@\"; s=$?\n"
    "cp -a \"$d/.\" \"$d.after/\"\n"
    "exit $s\n";

fs::path Beside(const fs::path& data, const char* what) {
    return data.string() + what;
}

// Whether the started process has ended (it is not reaped: the harness waits for it).
bool Ended(pid_t started) {
    siginfo_t info{};
    return waitid(P_PID, id_t(started), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == started;
}

// Waits until the script's mark `name` is in the marks file; false when the run ended first.
bool AwaitMark(pid_t started, const fs::path& marks, const std::string& name) {
    while (!Ended(started)) {
        if (("\n" + ReadAll(marks)).find("\n" + name + " ") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Fills the small file system at `root` (a path through the program's view of it) with the file
// `filler`; never more than the small file system holds, and nothing at all on any other. What
// went wrong, or empty.
std::string Fill(const fs::path& root, const fs::path& filler) {
    struct statfs info {};
    if (statfs(root.c_str(), &info) != 0 || info.f_type != TMPFS_MAGIC ||
        std::uint64_t(info.f_blocks) * std::uint64_t(info.f_bsize) > kSmallDiskBytes) {
        return "not the small file system at " + root.string();
    }
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return "the filler could not be made";
    }
    const std::vector<char> block(4096, '\0');
    std::uint64_t written = 0;
    while (written <= kSmallDiskBytes && write(fd, block.data(), block.size()) > 0) {
        written += block.size();
    }
    close(fd);
    return written > kSmallDiskBytes ? "the file system did not fill" : "";
}

}  // namespace

fs::path SmallDiskMarks(const fs::path& scratch) {
    return scratch / "marks.txt";
}

play_run PlayOnASmallDisk(const fs::path& scratch, const small_disk_run& run, std::string* trouble,
                          play_options options) {
    const fs::path data = scratch / "data";
    fs::remove_all(Beside(data, ".before"));
    fs::remove_all(Beside(data, ".after"));
    fs::create_directories(data);
    fs::rename(data, Beside(data, ".before"));
    fs::create_directories(data);
    fs::create_directories(Beside(data, ".after"));
    options.script = run.script.string();
    options.player.clear();
    options.marks = SmallDiskMarks(scratch);
    options.wrapper = {"unshare", "-rm", "sh", "-c", kMountAndRun, "sh", data.string()};
    options.beside = [&](pid_t started) {
        const fs::path root =
            fs::path("/proc") / std::to_string(started) / "root" / data.relative_path();
        if (!AwaitMark(started, options.marks, run.fill_at)) {
            return;
        }
        *trouble = Fill(root, root / "filler");
        if (!trouble->empty()) {
            return;
        }
        std::ofstream(run.filled).put('\n');
        if (!AwaitMark(started, options.marks, run.free_at)) {
            return;
        }
        fs::remove(root / "filler");
        std::ofstream(run.freed).put('\n');
    };
    const play_run played = Play(scratch, options);
    fs::remove_all(data);
    fs::rename(Beside(data, ".after"), data);
    fs::remove_all(Beside(data, ".before"));
    return played;
}

std::string ScriptWithPaths(const fs::path& file,
                            const std::vector<std::pair<std::string, fs::path>>& paths) {
    return ScriptTextWithPaths(ReadAll(file), paths);
}

std::string ScriptTextWithPaths(std::string script,
                                const std::vector<std::pair<std::string, fs::path>>& paths) {
    for (const auto& [word, path] : paths) {
        const std::string alone = " " + word + " ";
        for (size_t at = script.find(alone); at != std::string::npos;
             at = script.find(alone, at + 1)) {
            script.replace(at, alone.size(), " " + path.string() + " ");
        }
    }
    return script;
}

}  // namespace play_test
