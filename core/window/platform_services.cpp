#include "core/window/platform_services.h"

namespace KS50 {

namespace {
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

}  // namespace KS50
