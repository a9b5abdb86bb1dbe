/*
 * Moves a read position through a block of bytes that the caller of ReadFrom supplies, and keeps
 * the end-of-file flag.
 */
#include "core/files/byte_range_file_data.h"

#include <cstring>

namespace KS50 {

void TByteRangeFileData::Unget() {
    Seek(-1, kSeekCurrent);
    eof_ = false;
}

void TByteRangeFileData::Seek(int offset, int origin) {
    bool beyondEnd = false;
    position_ = ClampSeekPosition(position_, offset, origin, size_, &beyondEnd);
    if (!beyondEnd)
        eof_ = false;
}

int TByteRangeFileData::ReadFrom(const unsigned char* bytes, void* buffer, int count) {
    if (buffer == nullptr || count <= 0)
        return 0;
    int left = size_ - position_;
    int n = count;
    // With size 10 and position 8, asking for 4 copies 2 and raises the flag; asking for exactly 2
    // does not.
    if (left < count) {
        n = left;
        eof_ = true;
    }
    if (n > 0)
        std::memcpy(buffer, bytes + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

void TByteRangeFileData::ResetRange() {
    size_ = 0;
    position_ = 0;
    eof_ = true;
}

}  // namespace KS50
