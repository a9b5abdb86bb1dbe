// The script file commands: `file_open`, `file_write` and `file_close` write files of the
// virtual file system; `fh_open`, `fh_write` and `fh_close` write text sinks (a file in the
// player's user folder, a file of the virtual file system, or a text that becomes a Lua
// global when closed). Scripts hold small numbered handles (handle_table.h). Every handle is
// closed by `file_commands_close_all` before the file layer goes away.
#pragma once

#include "core/text/string.h"

namespace KS50 {
class TScript;
}  // namespace KS50

// The most text a script's memory sink keeps: further writes are dropped (logged once).
inline constexpr int kScriptSinkLimit = 16 * 1024 * 1024;

void register_file_commands(KS50::TScript& script);
// Closes and frees every handle of both tables; numbers start at 1 again.
void file_commands_close_all();

// The commands themselves, as the globals call them.
int file_open(KS50::TString name, bool read);
void file_write(int handle, KS50::TString text);
void file_close(int handle);
int fh_open(KS50::TString name, KS50::TString kind);
void fh_write(int handle, KS50::TString text);
void fh_close(int handle);

// The real path of a name for the user folder: "\" read as "/", relative to the folder and
// staying inside it (symbolic links followed); empty, with a log line, for anything else.
KS50::TString user_folder_path(const KS50::TString& name);
