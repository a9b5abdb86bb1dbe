// The two process-wide memory counters that the renderer's debug overlay shows ("Mem:" and
// "MaxMem:"): the bytes in use and the most ever seen in use. The system keeps no allocator
// accounting of its own; the renderer feeds the counters from the graphics device's texture
// accounting, which knows every byte of pixels it holds.
#pragma once

#include <cstdint>

namespace KS50 {

// Records the bytes now in use; the peak follows the largest value recorded.
void NoteMemoryInUse(uint64_t bytes);

uint64_t GetMemoryInUseBytes();
uint64_t GetPeakMemoryBytes();

// The same in kilobytes, truncated.
inline int GetMemoryInUse() {
    return static_cast<int>(GetMemoryInUseBytes() / 1024);
}
inline int GetPeakMemory() {
    return static_cast<int>(GetPeakMemoryBytes() / 1024);
}

}  // namespace KS50
