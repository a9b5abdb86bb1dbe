/*
 * Asks the platform for the display mode and falls back to a fixed size, so callers get positive
 * dimensions.
 */
#include "game/model/display_size.h"

#include "platform/platform.h"

namespace {

constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;

}  // namespace

void display_size(int& width, int& height) {
    width = kDefaultWidth;
    height = kDefaultHeight;
    if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
        bool full = false, letterbox = false;
        int multisample = 0;
        platform->GetDisplayMode(&width, &height, &full, &letterbox, &multisample);
        // One bad dimension replaces both, so 1920 x 0 becomes 1024 x 768.
        if (width <= 0 || height <= 0) {
            width = kDefaultWidth;
            height = kDefaultHeight;
        }
    }
}
