// The framework's debug log: time-stamped lines appended to "logfile.txt" in the log folder.
// The file never grows much beyond 100 KB: past 102,400 bytes writing returns to byte 51,200
// behind a banner, so the first 50 KB of a run (start-up, device, settings) always survive.
#pragma once

namespace KS50 {

class TString;

// Chooses the folder of the log file; each call with a folder starts a fresh file. A null
// folder turns logging off. A text beginning with "__MEMORYMAX__" carries the memory limit
// through this entry and leaves the log as it is.
void SetLogFolder(const char* folder);

// The full name of the log file; empty while logging is off.
TString GetLogPath();

// Appends "local time: message" as one line. The message is written as it is: percent
// signs are not interpreted. Safe to call from any thread; never fails for the caller.
void Log(const char* message);
void Log(const TString& message);

}  // namespace KS50
