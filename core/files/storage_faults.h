// A test hook for the crash and full-disk tests of the stored files: with the environment
// variable KS50_STORAGE_FAULT set to "kill:N", the Nth write of stored data (database pages and
// their log, and files rewritten whole) kills the process with SIGKILL just before it would
// happen; with "full:N" that write and every later one fail as on a full disk. The count is
// the process's own, so a test chooses its moments by number, never by time. Without the
// variable nothing changes.
#pragma once

namespace KS50 {

enum class EStorageWrite { kGoOn, kFull };

// Whether the variable asks for anything (read once).
bool StorageFaultsArmed();
// Called before each write of stored data; may not return (a kill).
EStorageWrite BeforeStorageWrite();
// Tests of this process: "kill:N", "full:N" or empty (off), and the count starts again.
void SetStorageFault(const char* fault);

}  // namespace KS50
