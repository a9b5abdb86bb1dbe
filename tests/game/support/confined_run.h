// What a play test needs to bind the program it starts as a player's machine binds it: without
// the superuser's powers over files, or on a small file system of its own.
#pragma once

#include <linux/securebits.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace play_test {

// A program the superuser starts while this lives gets none of the superuser's capabilities:
// a folder or file it cannot write binds it as it binds a player. The thread's own stay; the
// bit that withholds them from the programs it starts goes back as this ends.
class started_without_root_powers {
public:
    started_without_root_powers() {
        if (geteuid() != 0) {
            bound_ = true;
            return;
        }
        saved_ = prctl(PR_GET_SECUREBITS, 0, 0, 0, 0);
        changed_ = saved_ >= 0 && prctl(PR_SET_SECUREBITS, saved_ | SECBIT_NOROOT, 0, 0, 0) == 0;
        bound_ = changed_;
    }
    ~started_without_root_powers() {
        if (changed_) {
            prctl(PR_SET_SECUREBITS, saved_, 0, 0, 0);
        }
    }
    started_without_root_powers(const started_without_root_powers&) = delete;
    started_without_root_powers& operator=(const started_without_root_powers&) = delete;

    bool Bound() const { return bound_; }

private:
    int saved_ = -1;
    bool changed_ = false;
    bool bound_ = false;
};

// What a test that needs `NamespacesWork` says where the machine denies it: the settings that
// let it, as the README names them.
constexpr const char* kNamespacesNeeded =
    "no mount namespace with a file system of its own can be made here (unshare -rm): let "
    "unprivileged users make user namespaces (user.max_user_namespaces above 0, "
    "kernel.unprivileged_userns_clone=1) and, in a container, allow unshare and mount (Docker: "
    "--security-opt seccomp=unconfined)";

// Whether this machine lets a test make a mount namespace with a file system of its own
// (`unshare -rm`, which needs no superuser).
inline bool NamespacesWork() {
    const char* argv[] = {"unshare", "-rm", "sh", "-c", "mount -t tmpfs tmpfs /mnt", nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) != child) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace play_test
