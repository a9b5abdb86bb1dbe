/*
 * Answers that Flash is absent and hands out no control, whatever is asked.
 */
#include "port/flash/flash_control.h"

namespace port {
namespace flash {

bool IsFlashInstalled() {
    return false;
}

std::unique_ptr<FlashControl> CreateFlashControl(const MovieArea&, bool) {
    return nullptr;
}

}  // namespace flash
}  // namespace port
