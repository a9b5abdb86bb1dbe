// New globally unique identifiers from the kernel's random source.
#pragma once

#include <cstdint>

namespace port {
namespace shell {

// Fills 16 bytes with a random (version 4, RFC 4122 variant) GUID in its memory layout: a
// 32-bit and two 16-bit little-endian fields, then eight bytes. False when the kernel gave no
// randomness; the bytes are then all zero.
bool NewGuid(uint8_t bytes[16]);

}  // namespace shell
}  // namespace port
