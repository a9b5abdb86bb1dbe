// The hardware address of the machine's first network adapter, for a stable machine
// identifier.
#pragma once

#include <cstdint>

namespace port {
namespace net {

// Copies the hardware address of the first adapter (by interface name, in byte order, so the
// choice is the same on every start) that is not a loopback and has a non-zero address into
// bytes, zero-filled to 8. False when there is none.
bool FirstHardwareAddress(std::uint8_t bytes[8]);

}  // namespace net
}  // namespace port
