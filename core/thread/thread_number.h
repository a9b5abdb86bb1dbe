#pragma once

namespace KS50 {

class TLhTLS;

// The process-wide slot that holds each thread's number.
TLhTLS& GetThreadNumberSlot();

// The calling thread's number: 0 for the main thread and for any thread that never took one,
// 1, 2, ... for worker threads in the order they started.
int GetThreadNumber();

// Gives the calling thread the next number. The main thread calls it first, before any other
// thread exists, and so takes 0; numbers are never reused.
void AssignThreadNumber();

}  // namespace KS50
