// The database's side of the storage fault hook (core/files/storage_faults.h): a file system
// layer for SQLite that counts every write of the database and its log as a write of stored
// data, so a test can kill the program, or fill its disk, at the Nth one; counting, it names
// each write of the log and tells which one keeps a transaction.
#pragma once

namespace KS50 {

// The name of that layer for sqlite3_open_v2 when the hook is armed (registered on first
// use); null otherwise, which means SQLite's own.
const char* FaultVfsName();

}  // namespace KS50
