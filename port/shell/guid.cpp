/*
 * Makes a random version 4 GUID: 16 random bytes from the kernel, with the version and variant
 * bits then set over them. The getrandom call is tried first and /dev/urandom second.
 */
#include "port/shell/guid.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstring>

namespace port {
namespace shell {

namespace {

bool FillFromGetrandom(uint8_t* out, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t got = getrandom(out + done, size - done, 0);
        // A signal may interrupt the call before it delivers bytes; the same request is then
        // repeated.
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// For kernels or sandboxes without the getrandom system call.
bool FillFromUrandom(uint8_t* out, size_t size) {
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, out + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // An end of file or a real error leaves done short, which the final comparison reports
        // after the descriptor is closed.
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    return done == size;
}

}  // namespace

bool NewGuid(uint8_t bytes[16]) {
    if (!FillFromGetrandom(bytes, 16) && !FillFromUrandom(bytes, 16)) {
        // A failed source may have written part of the buffer, so it is cleared.
        std::memset(bytes, 0, 16);
        return false;
    }
    // The third field is little-endian: its high nibble, the version, is in byte 7.
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0f) | 0x40);
    // The top two bits become 10, the variant: 0xff turns into 0xbf.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);
    return true;
}

}  // namespace shell
}  // namespace port
