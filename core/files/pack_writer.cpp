#include "core/files/pack_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/files/file.h"
#include "core/files/pack_file.h"

namespace KS50 {

namespace {

constexpr int64_t kMaxPackBytes = 0x7fffffff;  // offsets and sizes are signed 32-bit
constexpr size_t kMaxNameBytes = 255;

void PutInt32(std::string& out, int64_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// A new file beside `realPath`, named after it, that nobody else has open (with a plain
// create's permissions, unlike mkstemp's owner-only ones: the pack replaces one that others may
// read).
TFilePtr OpenBeside(const std::string& realPath, std::string* tempPath) {
    const int fd = CreateBeside(realPath, tempPath);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        std::remove(tempPath->c_str());
    }
    return TFilePtr(file);
}

}  // namespace

bool TPackWriter::Check(const std::string& name, int64_t size) {
    if (name.empty() || name.size() > kMaxNameBytes) {
        problem_ = "member name must have 1 to 255 bytes: " + name;
        return false;
    }
    int64_t entry = 1 + static_cast<int64_t>(name.size()) + 8;
    if (directoryBytes_ + entry + dataBytes_ + size > kMaxPackBytes) {
        problem_ = "pack would exceed 2 GiB at " + name;
        return false;
    }
    directoryBytes_ += entry;
    dataBytes_ += size;
    return true;
}

bool TPackWriter::AddMember(const std::string& name, std::string bytes) {
    if (!Check(name, static_cast<int64_t>(bytes.size())))
        return false;
    TSource source;
    source.name = name;
    source.size = static_cast<int64_t>(bytes.size());
    source.bytes = std::move(bytes);
    members_.push_back(std::move(source));
    return true;
}

bool TPackWriter::AddFile(const std::string& name, const std::string& realPath) {
    struct stat info;
    if (stat(realPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        problem_ = "cannot read " + realPath;
        return false;
    }
    if (!Check(name, info.st_size))
        return false;
    TSource source;
    source.name = name;
    source.realPath = realPath;
    source.size = info.st_size;
    members_.push_back(std::move(source));
    return true;
}

bool TPackWriter::Write(const std::string& realPath) {
    std::string directory(kPackMagic, sizeof kPackMagic);
    PutInt32(directory, static_cast<int64_t>(members_.size()));
    int64_t offset = directoryBytes_;
    for (const TSource& member : members_) {
        directory.push_back(static_cast<char>(member.name.size()));
        directory += member.name;
        PutInt32(directory, offset);
        PutInt32(directory, member.size);
        offset += member.size;
    }

    // The pack is written whole beside the old one and then renamed over it: a running game
    // maps packs shared, and a pack changed in place (truncated, or shortened) under it would
    // fault its reads.
    std::string tempPath;
    TFilePtr out = OpenBeside(realPath, &tempPath);
    if (!out) {
        problem_ = "cannot write " + realPath;
        return false;
    }
    bool ok = std::fwrite(directory.data(), 1, directory.size(), out.get()) == directory.size();
    std::vector<char> chunk(1 << 20);
    for (const TSource& member : members_) {
        if (!ok)
            break;
        if (member.realPath.empty()) {
            ok = std::fwrite(member.bytes.data(), 1, member.bytes.size(), out.get()) ==
                 member.bytes.size();
            continue;
        }
        TFilePtr in(std::fopen(member.realPath.c_str(), "rb"));
        int64_t left = member.size;
        while (ok && in && left > 0) {
            size_t want = static_cast<size_t>(std::min<int64_t>(left, chunk.size()));
            size_t got = std::fread(chunk.data(), 1, want, in.get());
            ok = got == want && std::fwrite(chunk.data(), 1, got, out.get()) == got;
            left -= static_cast<int64_t>(got);
        }
        // A file that shrank or vanished since it was added would leave the offsets wrong.
        if (!in || left != 0) {
            if (problem_.empty())
                problem_ = "cannot read " + member.realPath;
            ok = false;
        }
    }
    ok = ok && std::fflush(out.get()) == 0 && fsync(fileno(out.get())) == 0;
    if (std::fclose(out.release()) != 0)
        ok = false;
    if (ok && std::rename(tempPath.c_str(), realPath.c_str()) != 0)
        ok = false;
    if (!ok) {
        if (problem_.empty())
            problem_ = "cannot write " + realPath;
        // The old pack, if any, is left as it was.
        std::remove(tempPath.c_str());
    }
    return ok;
}

}  // namespace KS50
