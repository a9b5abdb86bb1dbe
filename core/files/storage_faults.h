// A test hook for the crash and full-disk tests of the stored files: with the environment
// variable KS50_STORAGE_FAULT set to "kill:N", the Nth write of stored data (database pages and
// their log, and files rewritten whole, their renames among them) kills the process with
// SIGKILL just before it would happen; with "full:N" that write and every later one fail as on
// a full disk; with "refuse:N" that write alone fails, as on a disk that was full for a moment;
// with "count" nothing fails. Counting or killing, each write is told on the
// standard error as a line "storage write N: WHAT" (": killed" added for the one a kill meets),
// so a test can first count a run's writes, choose its kill points among them, and see where
// each kill fell. The count is the process's own, so a test chooses its moments by number,
// never by time. Without the variable nothing changes.
#pragma once

#include <functional>

namespace KS50 {

enum class EStorageWrite { kGoOn, kFull };

// Whether the variable asks for anything (read once).
bool StorageFaultsArmed();
// Called before each write of stored data; may not return (a kill). `what` names the write
// for the count's lines ("prefsdb.dat-wal commit"); null: a file's.
EStorageWrite BeforeStorageWrite(const char* what = nullptr);
// Tests of this process: "kill:N", "full:N", "refuse:N", "count" or empty (off), and the count
// starts again.
void SetStorageFault(const char* fault);
// The writes counted since the count last started (none while the hook is off).
long long StorageWritesCounted();
// Tests of this process that choose as the writes come: each write of stored data asks
// `refuse` (its number from this call on, and what it is, as the count's lines name it) whether
// it fails as on a disk full for a moment. Asked on the writing thread. Null: the plan of
// `SetStorageFault` decides again.
void SetStorageFaultChooser(std::function<bool(long long n, const char* what)> refuse);

}  // namespace KS50
