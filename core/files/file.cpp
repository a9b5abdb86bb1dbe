#include "core/files/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "core/files/disk_file_data.h"
#include "core/files/file_index.h"
#include "core/files/flat_file_map.h"
#include "core/files/memory_file.h"
#include "core/files/resolved_name.h"
#include "core/files/storage_faults.h"
#include "core/files/string_file_data.h"

namespace KS50 {

namespace {

const char kBufferName[] = "buffer:";

bool IsWriteMode(int mode) {
    return mode == kFileWrite || mode == kFileAppend || mode == kFileUpdate;
}

bool StartsWithFolder(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/');
}

// Creates the folders on the way to a file about to be written. Inside a data folder the walk
// starts at that folder, which the platform made; elsewhere at the path's first component.
void MakeFoldersFor(const std::string& path) {
    size_t from = 0;
    TFileSystemRoots roots = GetFileSystemRoots();
    for (const TString& root : {roots.user, roots.common, roots.desktop}) {
        std::string folder = root.CStr();
        if (StartsWithFolder(path, folder)) {
            from = folder.size();
            break;
        }
    }
    size_t slash = path.find('/', from == 0 ? 1 : from + 1);
    while (slash != std::string::npos) {
        std::string folder = path.substr(0, slash);
        if (!folder.empty() && !PathAccess(TString(folder.c_str()), 6)) {
            mkdir(folder.c_str(), 0777);  // a failure shows when the file itself fails to open
        }
        slash = path.find('/', slash + 1);
    }
}

// write(2) until every byte is out: 0, or the error that stopped it (ENOSPC for a full disk).
int WriteAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        if (BeforeStorageWrite() == EStorageWrite::kFull) {
            return ENOSPC;
        }
        const ssize_t written = write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes += written;
        length -= size_t(written);
    }
    return 0;
}

// A real path as its folder, with its slash ("" for a bare name), and the name in it.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {std::string(), path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The folder part of SplitPath as open(2) takes it: "" is the working folder.
std::string OpenableFolder(const std::string& folder) {
    return folder.empty() ? "." : folder;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The rename of a file is kept by its folder's entry: without this a power cut may bring the
// old name back.
void SyncFolderOf(const std::string& path) {
    const int fd =
        open(OpenableFolder(SplitPath(path).first).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Whether the file at `path` holds exactly these bytes. The stored files are often written
// again unchanged (at every start, say), and a rewrite costs two syncs of the disk. Such a
// file is not synced either: the rewrite that wrote its content synced it then.
bool HoldsAlready(const std::string& path, const char* bytes, size_t length) {
    // Without waiting: a named pipe in the file's place would hold the open until somebody
    // writes into it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool same = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && size_t(info.st_size) == length;
    std::string buffer(same ? length : 0, '\0');
    size_t filled = 0;
    while (same && filled < length) {
        const ssize_t got = read(fd, &buffer[filled], length - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        same = got > 0;
        filled += same ? size_t(got) : 0;
    }
    same = same && buffer.compare(0, length, bytes, length) == 0;
    close(fd);
    return same;
}

// The bytes go to a new file beside `target`, reach the disk, and the new file is renamed
// over the old one: 0, or the error of the step that failed, taken as it failed (the clean-up
// after it makes calls of its own).
int ReplaceWhole(const std::string& target, const char* bytes, size_t length) {
    std::string tempPath;
    const int fd = CreateBeside(target, &tempPath);
    if (fd < 0) {
        return errno != 0 ? errno : EIO;
    }
    int error = WriteAll(fd, bytes, length);
    if (error == 0 && fsync(fd) != 0) {
        error = errno;
    }
    if (close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && BeforeStorageWrite() == EStorageWrite::kFull) {
        error = ENOSPC;  // the rename counts as a write of the folder
    }
    if (error == 0 && std::rename(tempPath.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        std::remove(tempPath.c_str());
        return error;
    }
    SyncFolderOf(target);
    return 0;
}

// "." + name + "." + digits + "." + digits + ".tmp", as CreateBeside names a file beside
// `name`: the process id it names, or 0 for any other entry.
pid_t LeftoverProcessOf(const std::string& entry, const std::string& name) {
    const std::string head = "." + name + ".";
    const std::string tail = ".tmp";
    if (entry.size() <= head.size() + tail.size() || entry.compare(0, head.size(), head) != 0 ||
        entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0) {
        return 0;
    }
    const std::string middle = entry.substr(head.size(), entry.size() - head.size() - tail.size());
    const size_t dot = middle.find('.');
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() <= 9 &&
               text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dot == std::string::npos || !digits(middle.substr(0, dot)) ||
        !digits(middle.substr(dot + 1))) {
        return 0;
    }
    return pid_t(std::stol(middle.substr(0, dot)));
}

}  // namespace

int CreateBeside(const std::string& target, std::string* tempPath) {
    const auto [folder, name] = SplitPath(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tempPath = folder + "." + name + "." + std::to_string(getpid()) + "." +
                    std::to_string(attempt) + ".tmp";
        const int fd = open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

namespace {

std::atomic<bool> gStoredFilesHeld{false};

}  // namespace

void HoldStoredFiles(bool held) {
    gStoredFilesHeld = held;
}

bool StoredFilesHeld() {
    return gStoredFilesHeld;
}

bool FileRewrite(const TString& name, const void* bytes, int length, int* error) {
    int failed = 0;
    TResolvedName resolved = ResolveName(name, false);
    if (resolved.kind == TResolvedName::kDisk && StoredFilesHeld()) {
        if (error != nullptr) {
            *error = 0;
        }
        return true;
    }
    if (resolved.kind == TResolvedName::kDisk && !resolved.path.IsEmpty() && length >= 0 &&
        (bytes != nullptr || length == 0)) {
        const std::string target = resolved.path.CStr();
        if (!HoldsAlready(target, static_cast<const char*>(bytes), size_t(length))) {
            MakeFoldersFor(target);
            const char* kind = NotAFileKind(resolved.path);
            // A folder cannot be renamed over, and the file would be refused for good: it is
            // set aside, never removed, with whatever it holds.
            std::string keptAs;
            if (kind != nullptr && IsFolder(target)) {
                keptAs = SetAside(target);
            }
            failed = ReplaceWhole(target, static_cast<const char*>(bytes), size_t(length));
            // A pipe, socket or device in the file's place is replaced, and nothing waits on
            // it; whoever put it there learns where it went.
            if (failed == 0 && kind != nullptr)
                TellStorageProblem(
                    (target + " was " + kind + ", not a file: " +
                     (keptAs.empty() ? "" : "it was set aside as " + keptAs + " and ") +
                     "the file was written in its place")
                        .c_str());
        }
        if (failed == 0 && NormalizeVirtualName(name).CStr()[0] != ':') {
            AddResolvedName(name, resolved);
        }
    } else {
        failed = -1;  // a name that reaches no disk: no system error to give
    }
    if (error != nullptr) {
        *error = failed > 0 ? failed : 0;
    }
    return failed == 0;
}

bool FileRewrite(const TString& name, const TString& text, int* error) {
    return FileRewrite(name, text.CStr(), text.ByteLength(), error);
}

int RemoveLeftoversBeside(const TString& name) {
    TResolvedName resolved = ResolveName(name, false);
    if (resolved.kind != TResolvedName::kDisk || resolved.path.IsEmpty()) {
        return 0;
    }
    const auto [folder, base] = SplitPath(resolved.path.CStr());
    DIR* listing = opendir(OpenableFolder(folder).c_str());
    if (listing == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        const pid_t owner = LeftoverProcessOf(entry->d_name, base);
        // kill(0) fails with ESRCH only for a process that is gone: one of another user
        // (EPERM) may still be writing.
        if (owner <= 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) {
            continue;
        }
        const std::string path = folder + entry->d_name;
        struct stat info {};
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    closedir(listing);
    return removed;
}

TFile::TFile() {
    InitFileSystemLocks();
}

bool TFile::Open(const TString& name, int mode) {
    data_.reset();
    if (std::string(name.CStr()) == kBufferName) {
        data_ = std::make_unique<TStringFileData>();
        data_->Open(TString(), mode);
        return true;
    }
    bool writing = IsWriteMode(mode);
    TResolvedName resolved = ResolveName(name, !writing);
    switch (resolved.kind) {
        case TResolvedName::kPack: {
            auto member = std::make_unique<TFlatFileMap>();
            if (!member->OpenMember(resolved.pack, resolved.generation, resolved.offset,
                                    resolved.size, mode)) {
                return false;
            }
            data_ = std::move(member);
            return true;
        }
        case TResolvedName::kMemory: {
            auto memory = std::make_unique<TMemoryFile>();
            if (!memory->OpenBuffer(resolved.address, resolved.length, mode))
                return false;
            data_ = std::move(memory);
            return true;
        }
        case TResolvedName::kDisk: {
            if (writing)
                MakeFoldersFor(resolved.path.CStr());
            auto disk = std::make_unique<TDiskFileData>();
            if (!disk->Open(resolved.path, mode))
                return false;
            data_ = std::move(disk);
            // A file written at run time joins the index, once it really exists. "::" names stay
            // out of it, as they do for reading.
            if (writing && NormalizeVirtualName(name).CStr()[0] != ':')
                AddResolvedName(name, resolved);
            return true;
        }
        default:
            return false;
    }
}

bool TFile::IsEof() {
    return data_ == nullptr || data_->IsEof();
}

void TFile::Seek(int offset, int origin) {
    if (data_ != nullptr)
        data_->Seek(offset, origin);
}

void TFile::Unget() {
    if (data_ != nullptr)
        data_->Unget();
}

int TFile::GetSize() {
    return data_ != nullptr ? data_->GetSize() : 0;
}

int TFile::Tell() {
    return data_ != nullptr ? data_->Tell() : -1;
}

int TFile::Read(void* buffer, int count) {
    return data_ != nullptr ? data_->Read(buffer, count) : 0;
}

int TFile::Write(const void* buffer, int count) {
    return data_ != nullptr ? data_->Write(buffer, count) : 0;
}

const void* TFile::GetMemory() {
    return data_ != nullptr ? data_->GetMemory() : nullptr;
}

int TFile::WriteString(const TString& text) {
    return Write(text.CStr(), static_cast<int>(text.ByteLength()));
}

TFile* FileOpen(const TString& name, int mode) {
    auto file = std::make_unique<TFile>();
    if (!file->Open(name, mode))
        return nullptr;
    return file.release();
}

TFile* FileOpen(const char* name, int mode) {
    return FileOpen(TString(name), mode);
}

void FileClose(TFile* file) {
    delete file;
}

void FileSeek(TFile* file, int offset, int origin) {
    file->Seek(offset, origin);
}

int FileTell(TFile* file) {
    return file->Tell();
}

int FileRead(TFile* file, void* buffer, int count) {
    return file->Read(buffer, count);
}

int FileWrite(TFile* file, const void* buffer, int count) {
    return file->Write(buffer, count);
}

bool FileEof(TFile* file) {
    return file->IsEof();
}

int FileGetChar(TFile* file) {
    if (file->IsEof())
        return -1;
    unsigned char byte = 0;
    return file->Read(&byte, 1) == 1 ? byte : -1;
}

void FileUngetChar(TFile* file) {
    file->Unget();
}

bool FileError(TFile* file) {
    return !file->IsOpen();
}

char* FileGets(TFile* file, char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return nullptr;
    int stored = 0;
    bool hitEnd = false;
    while (stored < size - 1) {
        unsigned char byte = 0;
        if (file->Read(&byte, 1) != 1) {
            hitEnd = true;
            break;
        }
        buffer[stored++] = static_cast<char>(byte);
        if (byte == '\n')
            break;
        if (byte == '\r') {
            unsigned char next = 0;
            if (file->Read(&next, 1) == 1) {
                if (next == '\n') {
                    buffer[stored - 1] = '\n';
                    break;
                }
                file->Seek(-1, kSeekCurrent);  // the other byte starts the rest of the line
            }
        }
    }
    buffer[stored] = '\0';
    // A last line without a line end is a line all the same; only a read that found nothing at
    // all (or a file already at its end) reports the end.
    if (stored == 0 && (hitEnd || file->IsEof()))
        return nullptr;
    return buffer + stored;
}

}  // namespace KS50
