#include "core/image/image_files.h"

namespace KS50 {

bool IsImageSizeAcceptable(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
        return false;
    }
    return width * height * 4 <= kMaxImageBytes;
}

bool IsSavableImage(int width, int height, int rowBytes, const std::uint8_t* pixels) {
    // Widened so that a huge width cannot wrap the row length into a small one.
    return pixels != nullptr && width > 0 && height > 0 &&
           static_cast<long long>(rowBytes) >= static_cast<long long>(width) * 4;
}

}  // namespace KS50
