/*
 * Computes seek targets in long long, so adding two ints cannot overflow before the clamp.
 */
#include "core/files/file_data.h"

#include <algorithm>

namespace KS50 {

int ClampSeekPosition(long long position, int offset, int origin, int size, bool* beyondEnd) {
    switch (origin) {
        case kSeekCurrent:
            position += offset;
            break;
        case kSeekStart:
            position = offset;
            break;
        case kSeekEnd:
            position = static_cast<long long>(size) + offset;
            break;
        default:
            break;
    }
    // Judged before clamping: with size 10, offset 12 from the start sets true yet returns 10.
    if (beyondEnd != nullptr)
        *beyondEnd = position > size;
    return static_cast<int>(std::clamp<long long>(position, 0, size));
}

}  // namespace KS50
