#include "tests/game/windows/small_disk.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

namespace play_test {

namespace {

// The small file system: room for the players' file, the log and the pictures, and small enough
// to fill at once.
constexpr std::uint64_t kSmallBytes = 16u << 20;
// Mounts it over the data folder ($1) in the namespace, with what the folder held beside it in
// "$1.before", runs the program, and keeps what the run left in "$1.after": the file system
// goes with the namespace when the program ends.
constexpr const char* kMountAndRun =
    "d=\"$1\"; shift\n"
    "mount -t tmpfs -o size=16m tmpfs \"$d\" || exit 97\n"
    "cp -a \"$d.before/.\" \"$d/\" || exit 98\n"
    "\"$@\"; s=$?\n"
    "cp -a \"$d/.\" \"$d.after/\"\n"
    "exit $s\n";

// Whether the started process has ended (it is not reaped: the harness waits for it).
bool Ended(pid_t started) {
    siginfo_t info{};
    return waitid(P_PID, id_t(started), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == started;
}

// Fills the small file system at `root` (a path through the program's view of it) with the file
// `filler`; never more than the small file system holds, and nothing at all on any other.
std::string Fill(const fs::path& root, const fs::path& filler) {
    struct statfs info {};
    if (statfs(root.c_str(), &info) != 0 || info.f_type != TMPFS_MAGIC ||
        std::uint64_t(info.f_blocks) * std::uint64_t(info.f_bsize) > kSmallBytes) {
        return "not the small file system at " + root.string();
    }
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return "the filler could not be made";
    }
    const std::vector<char> block(4096, '\0');
    std::uint64_t written = 0;
    while (written <= kSmallBytes && write(fd, block.data(), block.size()) > 0) {
        written += block.size();
    }
    close(fd);
    return written > kSmallBytes ? "the file system did not fill" : "";
}

}  // namespace

bool AwaitMark(pid_t started, const fs::path& marks, const std::string& name) {
    while (!Ended(started)) {
        if (("\n" + ReadAll(marks)).find("\n" + name + " ") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

play_run PlayOnSmallDisk(const fs::path& scratch, const small_disk_road& road, play_options options,
                         std::string& trouble) {
    const fs::path data = scratch / "data";
    fs::create_directories(data);
    fs::rename(data, scratch / "data.before");
    fs::create_directories(data);
    fs::create_directories(scratch / "data.after");

    const fs::path filled = scratch / "filled";
    const fs::path freed = scratch / "freed";
    std::string script = road.script;
    for (const auto& [word, path] : {std::pair{"FILLED", filled}, std::pair{"FREED", freed}}) {
        const std::string spaced = std::string(" ") + word;
        for (size_t at = script.find(spaced); at != std::string::npos;
             at = script.find(spaced, at + 1)) {
            script.replace(at + 1, std::string(word).size(), path.string());
        }
    }
    const fs::path script_file = scratch / "small_disk_road.txt";
    std::ofstream(script_file) << script;

    options.script = script_file.string();
    options.marks = scratch / "marks.txt";
    options.wrapper = {"unshare", "-rm", "sh", "-c", kMountAndRun, "sh", data.string()};
    trouble.clear();
    options.beside = [&](pid_t started) {
        const fs::path root =
            fs::path("/proc") / std::to_string(started) / "root" / data.relative_path();
        if (road.fill_at.empty() || !AwaitMark(started, options.marks, road.fill_at)) {
            return;
        }
        trouble = Fill(root, root / "filler");
        if (!trouble.empty()) {
            return;
        }
        std::ofstream(filled).put('\n');
        if (road.free_at.empty() || !AwaitMark(started, options.marks, road.free_at)) {
            return;
        }
        fs::remove(root / "filler");
        std::ofstream(freed).put('\n');
    };
    const play_run run = Play(scratch, options);
    fs::remove_all(data);
    fs::rename(scratch / "data.after", data);
    fs::remove_all(scratch / "data.before");
    return run;
}

}  // namespace play_test
