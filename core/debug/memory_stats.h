// Memory figures for the renderer's debug overlay ("Mem:" and "MaxMem:"), in kilobytes.
#pragma once

namespace KS50 {

// The system keeps no memory accounting of its own: both read 0.
inline int GetMemoryInUse() {
    return 0;
}
inline int GetPeakMemory() {
    return 0;
}

}  // namespace KS50
