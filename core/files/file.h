#pragma once

#include <memory>
#include <string>

#include "core/files/file_data.h"
#include "core/text/string.h"

namespace KS50 {

// The handle callers hold on a file named by a virtual name. It owns its data object alone; which
// kind that is (disk, pack member, memory buffer, "buffer:") follows from the name.
class TFile {
public:
    TFile();
    ~TFile() = default;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    bool Open(const TString& name, int mode);
    void Close() { data_.reset(); }
    bool IsOpen() const { return data_ != nullptr; }
    bool IsEof();
    void Seek(int offset, int origin);
    void Unget();
    int GetSize();
    int Tell();
    int Read(void* buffer, int count);
    int Write(const void* buffer, int count);
    const void* GetMemory();
    // The bytes of the text, without a terminator.
    int WriteString(const TString& text);

private:
    std::unique_ptr<TFileData> data_;
};

// Replaces the whole content of a file on disk so that a crash, a kill or a full disk at any
// moment leaves the old content or the new one, never a mix, a cut or nothing: the bytes go to
// a new file beside it, reach the disk, and the new file is renamed over the old one (the
// folder is synced too, so the rename itself survives a power cut). False when any step
// fails; the old file is then left as it was, and `error` (when given) holds the system's error
// number of the step that failed (ENOSPC for a full disk), or 0 when none was given (a name
// that reaches no disk). The name joins the index as any written file.
bool FileRewrite(const TString& name, const void* bytes, int length, int* error = nullptr);
bool FileRewrite(const TString& name, const TString& text, int* error = nullptr);

// A run that stores nothing (its stored data kept in memory for the run alone): while held,
// FileRewrite and FileDelete leave every file on disk as it is and answer as done, so the game
// goes on with what it holds and nothing of the run reaches the data folder, whichever part of
// the game writes. One switch for the process, set by whoever decides the run goes unsaved.
void HoldStoredFiles(bool held);
bool StoredFilesHeld();

// Removes what rewrites of the file `name` left beside it in processes that have gone (killed
// while they wrote): the files CreateBeside names ".NAME.PID.N.tmp" whose PID names no running
// process. A live process's file, this one's among them, and every other file stay. The number
// removed.
int RemoveLeftoversBeside(const TString& name);

// Opens for writing a new file beside the real path `target`, never one that exists: its name
// carries the process id and a number, and it gets the permissions a plain create would give
// (the umask applies). The descriptor, or -1 when none could be made (errno tells why);
// `tempPath` names it.
int CreateBeside(const std::string& target, std::string* tempPath);

// Stream-style functions for readers written against the standard I/O library's shape. FileOpen
// hands out a handle that the caller owns until it passes it to FileClose.
TFile* FileOpen(const TString& name, int mode);
TFile* FileOpen(const char* name, int mode);
void FileClose(TFile* file);
void FileSeek(TFile* file, int offset, int origin);
int FileTell(TFile* file);
int FileRead(TFile* file, void* buffer, int count);
int FileWrite(TFile* file, const void* buffer, int count);
bool FileEof(TFile* file);
int FileGetChar(TFile* file);
void FileUngetChar(TFile* file);
bool FileError(TFile* file);
// Reads one line into buffer, ending it with a zero byte; a CR LF pair is stored as LF. Null at
// the end of the file; a last line without a line end is still returned.
char* FileGets(TFile* file, char* buffer, int size);

}  // namespace KS50
