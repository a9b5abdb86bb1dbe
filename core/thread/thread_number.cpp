#include "core/thread/thread_number.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "core/thread/tls.h"

namespace KS50 {

namespace {

std::atomic<int> gThreadNumbersHandedOut{0};

}  // namespace

TLhTLS& GetThreadNumberSlot() {
    // Built in place and never destroyed: strings ask for their thread's number during the
    // destruction of other statics, after an ordinary static here would already be gone.
    alignas(TLhTLS) static unsigned char storage[sizeof(TLhTLS)];
    static TLhTLS* slot = new (storage) TLhTLS();
    return *slot;
}

int GetThreadNumber() {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(GetThreadNumberSlot().GetValue()));
}

void AssignThreadNumber() {
    const int number = gThreadNumbersHandedOut.fetch_add(1);
    GetThreadNumberSlot().SetValue(reinterpret_cast<void*>(static_cast<std::intptr_t>(number)));
}

}  // namespace KS50
