#include "core/files/disk_file_data.h"

#include <errno.h>
#include <stdio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "core/debug/log.h"

namespace KS50 {

namespace {

int DiskOpenFlags(int mode) {
    switch (mode) {
        case kFileWrite:
            return O_WRONLY | O_CREAT | O_TRUNC;
        case kFileAppend:
            return O_WRONLY | O_CREAT | O_APPEND;
        case kFileUpdate:
            return O_RDWR;
        default:
            return O_RDONLY;
    }
}

const char* DiskOpenMode(int mode) {
    switch (mode) {
        case kFileWrite:
            return "wb";
        case kFileAppend:
            return "ab";
        case kFileUpdate:
            return "rb+";
        default:
            return "rb";
    }
}

}  // namespace

TDiskFileData::~TDiskFileData() {
    Close();
}

bool TDiskFileData::Open(TString name, int mode) {
    Close();
    if (name.IsEmpty())
        return false;
    // Without waiting, and only a file is kept: a named pipe in a data file's place would hold an
    // open for reading until somebody writes into it, and the start with it. Folders, devices
    // and sockets hold no stored data either (this system opens folders for reading).
    const int fd = open(name.CStr(), DiskOpenFlags(mode) | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return false;
    struct stat info;
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* stream = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flags >= 0 &&
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        stream = fdopen(fd, DiskOpenMode(mode));
    if (stream == nullptr) {
        close(fd);
        return false;
    }
    stream_ = stream;
    lastByte_ = -1;
    return true;
}

void TDiskFileData::Close() {
    if (stream_ != nullptr)
        std::fclose(stream_);
    stream_ = nullptr;
    lastByte_ = -1;
}

void TDiskFileData::Unget() {
    if (stream_ == nullptr || lastByte_ < 0)
        return;
    std::ungetc(lastByte_, stream_);
    lastByte_ = -1;
}

void TDiskFileData::Seek(int offset, int origin) {
    if (stream_ == nullptr)
        return;
    lastByte_ = -1;
    off_t base = 0;
    switch (origin) {
        case kSeekCurrent:
            base = ftello(stream_);
            break;
        case kSeekStart:
            break;
        case kSeekEnd:
            fseeko(stream_, 0, SEEK_END);
            base = ftello(stream_);
            break;
        default:
            return;
    }
    if (base < 0)
        return;
    // Never before the first byte: a seek that aims there lands on it instead of failing.
    off_t target = base + offset;
    fseeko(stream_, target < 0 ? 0 : target, SEEK_SET);
}

int TDiskFileData::GetSize() {
    if (stream_ == nullptr)
        return 0;
    off_t here = ftello(stream_);
    fseeko(stream_, 0, SEEK_END);
    off_t size = ftello(stream_);
    fseeko(stream_, here, SEEK_SET);
    return size < 0 ? 0 : static_cast<int>(size);
}

int TDiskFileData::Tell() {
    if (stream_ == nullptr)
        return 0;
    off_t here = ftello(stream_);
    return here < 0 ? 0 : static_cast<int>(here);
}

int TDiskFileData::Read(void* buffer, int count) {
    if (stream_ == nullptr || buffer == nullptr || count <= 0)
        return 0;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(count), stream_);
    if (got > 0)
        lastByte_ = static_cast<unsigned char*>(buffer)[got - 1];
    return static_cast<int>(got);
}

int TDiskFileData::Write(const void* buffer, int count) {
    if (stream_ == nullptr || buffer == nullptr || count <= 0)
        return 0;
    lastByte_ = -1;
    return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(count), stream_));
}

bool TDiskFileData::IsEof() {
    return stream_ == nullptr || std::feof(stream_) != 0;
}

const char* NotAFileKind(const TString& path) {
    struct stat info;
    if (path.IsEmpty() || stat(path.CStr(), &info) != 0 || S_ISREG(info.st_mode))
        return nullptr;
    if (S_ISFIFO(info.st_mode))
        return "a named pipe";
    if (S_ISSOCK(info.st_mode))
        return "a socket";
    if (S_ISDIR(info.st_mode))
        return "a folder";
    return "a device";
}

bool IsLinkToNothing(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) ||
        stat(path.c_str(), &info) == 0) {
        return false;
    }
    // Its target missing, a part of its way that is no folder, or a loop of links.
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a second link, then the old name goes. A folder
    // cannot be linked: it stays.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

std::string SetAside(const std::string& path) {
    // More than any folder of the game's data would gather.
    constexpr int kMostKept = 1000;
    for (int copy = 1; copy <= kMostKept; ++copy) {
        const std::string kept = path + ".damaged" + (copy == 1 ? "" : std::to_string(copy));
        if (RenameWithoutReplacing(path, kept))
            return kept;
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

void TellStorageProblem(const TString& line) {
    // Named after the program, as command-line tools name themselves in their messages.
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.CStr());
    std::fflush(stderr);
    Log(line);
}

bool PathAccess(const TString& path, int mode) {
    struct stat info;
    if (path.IsEmpty() || stat(path.CStr(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return true;
    switch (mode) {
        case 0:
            return true;
        case 4:
            return access(path.CStr(), R_OK) == 0;
        case 6:
            return access(path.CStr(), R_OK | W_OK) == 0 &&
                   (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
        default:
            return access(path.CStr(), mode & (R_OK | W_OK | X_OK)) == 0;
    }
}

}  // namespace KS50
