#include "core/window/layered_window.h"

namespace KS50 {

void* TLayeredWindow::ClassIdFunction() {
    return reinterpret_cast<void*>(&ClassIdFunction);
}

}  // namespace KS50
