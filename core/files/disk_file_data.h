#pragma once

#include <cstdio>
#include <string>

#include "core/files/file_data.h"
#include "core/text/string.h"

namespace KS50 {

// A real file on disk, opened by its real path (UTF-8).
class TDiskFileData : public TFileData {
public:
    TDiskFileData() = default;
    ~TDiskFileData() override;
    TDiskFileData(const TDiskFileData&) = delete;
    TDiskFileData& operator=(const TDiskFileData&) = delete;

    bool Open(TString name, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(int offset, int origin) override;
    int GetSize() override;
    int Tell() override;
    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    bool IsEof() override;

private:
    std::FILE* stream_ = nullptr;
    // The byte Unget pushes back; -1 when none. Any move of the position forgets it, so Unget
    // after a Seek or a Write never pushes a byte that no longer sits before the position.
    int lastByte_ = -1;
};

// What stands at a real path when it is neither a file nor missing: "a named pipe", "a
// socket", "a folder" or "a device"; null for a file (or a link to one) and for nothing at all.
// Stored data is read only from a file: the file layer opens nothing else.
const char* NotAFileKind(const TString& path);
// Whether `path` is a symbolic link that leads to nothing (its target missing, or a loop of
// links): opened to be written, it would make a file wherever it points, or fail as a folder
// that cannot be written does.
bool IsLinkToNothing(const std::string& path);

// A rename that never replaces what is at `to`: false with errno EEXIST when it would.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// Moves what stands at `path` (a damaged file, or something other than a file) out of the way,
// never removing it: to the first free "<path>.damaged", "<path>.damaged2"... The name it was
// kept under, or empty when it could not be moved.
std::string SetAside(const std::string& path);

// A problem with the stored data that the one who started the program should read: one line on
// standard error, named after the program, and the same line in the log.
void TellStorageProblem(const TString& line);

// The access test on a real path: mode 0 exists, 4 readable, 6 readable and writable. A file
// without any write permission bit fails mode 6 even for a user who could write it anyway (the
// read-only attribute this test stands for); a folder that exists always passes.
bool PathAccess(const TString& path, int mode);

}  // namespace KS50
