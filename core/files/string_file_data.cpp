#include "core/files/string_file_data.h"

#include <climits>
#include <cstring>

namespace KS50 {

bool TStringFileData::Open(TString, int mode) {
    Close();
    eof_ = false;
    mode_ = mode;
    return true;
}

void TStringFileData::Close() {
    buffer_.reset();
    mode_ = 0;
    capacity_ = 0;
    ResetRange();
}

int TStringFileData::Write(const void* buffer, int count) {
    if (buffer == nullptr || count <= 0)
        return 0;
    long long needed = static_cast<long long>(position_) + count;
    if (needed > INT_MAX)
        return 0;
    if (needed > capacity_) {
        // Doubling keeps repeated small writes linear; a write larger than the doubled buffer
        // reserves twice its own size on top so that the next writes fit as well.
        long long grown = 2LL * capacity_;
        if (grown < needed)
            grown += 2LL * count;
        if (grown > INT_MAX)
            grown = needed;
        std::unique_ptr<unsigned char[]> larger(new unsigned char[static_cast<size_t>(grown)]);
        if (size_ > 0)
            std::memcpy(larger.get(), buffer_.get(), static_cast<size_t>(size_));
        buffer_ = std::move(larger);
        capacity_ = static_cast<int>(grown);
    }
    std::memcpy(buffer_.get() + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    if (position_ > size_)
        size_ = position_;
    return count;
}

}  // namespace KS50
