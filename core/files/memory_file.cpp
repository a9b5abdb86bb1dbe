/*
 * Serves reads straight from memory it neither copies nor frees, so the buffer must outlive its
 * use here. Open only parses the text form and hands over to OpenBuffer, which checks the request
 * and sets the range. Read and Seek then move one shared position within it.
 */
#include "core/files/memory_file.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace KS50 {

bool TMemoryFile::Open(TString name, int mode) {
    Close();
    const char* text = name.CStr();
    if (text[0] == '\0')
        return false;
    // Addresses are written at full pointer width; a 32-bit parse would cut them.
    uintptr_t address = std::strtoull(text + 1, nullptr, 10);
    const char* comma = std::strchr(text, ',');
    if (comma == nullptr)
        return false;
    // For "&4096,20" the first parse stops at the comma with 4096, and this one gives 20.
    unsigned long long length = std::strtoull(comma + 1, nullptr, 10);
    return OpenBuffer(reinterpret_cast<const void*>(address), static_cast<size_t>(length), mode);
}

bool TMemoryFile::OpenBuffer(const void* data, size_t length, int mode) {
    Close();
    mode_ = mode;
    // Sizes and positions are ints, so a longer buffer is refused.
    if (mode != kFileRead || data == nullptr || length > static_cast<size_t>(INT_MAX))
        return false;
    data_ = static_cast<const unsigned char*>(data);
    size_ = static_cast<int>(length);
    position_ = 0;
    return true;
}

void TMemoryFile::Close() {
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
}

void TMemoryFile::Seek(int offset, int origin) {
    position_ = ClampSeekPosition(position_, offset, origin, size_);
}

int TMemoryFile::Read(void* buffer, int count) {
    if (data_ == nullptr || buffer == nullptr || count <= 0)
        return 0;
    // With size 10 and position 8, a request for 5 gives 2.
    int n = count < size_ - position_ ? count : size_ - position_;
    std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

}  // namespace KS50
