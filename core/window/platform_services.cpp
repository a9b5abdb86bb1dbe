/*
 * Keeps the one process-wide pointer through which the core reaches the platform object, and
 * supplies the display defaults used when that object is absent or reports no size.
 */
#include "core/window/platform_services.h"

namespace KS50 {

namespace {
// Not owned: nothing here deletes it, so whoever installs an object must also remove it before it
// dies.
TPlatformServices* installed = nullptr;
}

TPlatformServices* TPlatformServices::Get() {
    return installed;
}

TPlatformServices* TPlatformServices::Install(TPlatformServices* services) {
    TPlatformServices* previous = installed;
    installed = services;
    return previous;
}

void TPlatformServices::GetDisplaySize(int& width, int& height) {
    StandardDisplayMode(&width, &height, nullptr, nullptr, nullptr);
    if (installed != nullptr) {
        installed->GetDisplayMode(&width, &height, nullptr, nullptr, nullptr);
        // One bad side replaces both, so 1920 x 0 becomes 1024 x 768 and never a mix.
        if (width <= 0 || height <= 0) {
            StandardDisplayMode(&width, &height, nullptr, nullptr, nullptr);
        }
    }
}

void TPlatformServices::StandardDisplayMode(int* width, int* height, bool* fullScreen,
                                            bool* letterbox, int* multisample) {
    if (width != nullptr) {
        *width = 1024;
    }
    if (height != nullptr) {
        *height = 768;
    }
    if (fullScreen != nullptr) {
        *fullScreen = false;
    }
    if (letterbox != nullptr) {
        *letterbox = false;
    }
    if (multisample != nullptr) {
        *multisample = 0;
    }
}

}  // namespace KS50
