#include "core/window/screen.h"

namespace KS50 {

void* TScreen::ClassIdFunction() {
    return reinterpret_cast<void*>(&ClassIdFunction);
}

TScreen::TScreen() {
    AddFixedFlags(kWindowOpaque | kWindowSpareFlag);
    SetName(kName);
}

}  // namespace KS50
