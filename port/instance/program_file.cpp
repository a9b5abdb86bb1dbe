/*
 * Asks Linux which executable /proc/self/exe points to.
 */
#include "port/instance/program_file.h"

#include <limits.h>
#include <unistd.h>

namespace port {

std::string ProgramFile() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return std::string();
    }
    // readlink writes no terminating zero, so its result sets the string's length.
    return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace port
