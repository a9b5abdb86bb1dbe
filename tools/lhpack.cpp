// lhpack: packs a folder into a pack file (".lhp") that the game mounts over its assets folder.
//
//   lhpack FOLDER OUTPUT.lhp   every file below FOLDER becomes a member named by its path there
//   lhpack --list PACK.lhp     checks a pack and lists its members
//   lhpack --help
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/files/pack_file.h"
#include "core/files/pack_writer.h"
#include "port/shell/directory_listing.h"

namespace {

// The command line picks one of two separate paths. Packing walks the folder recursively into
// pairs of member name and disk path, drops the output file from them, feeds the rest to a
// TPackWriter and asks it to write only once every file has been accepted. Listing maps the pack
// read-only, lets ReadPackDirectory judge it and prints the members it returns. Either path
// reports problems on the standard error and returns the exit status that main passes on.
const char kUsage[] =
    "Usage: lhpack FOLDER OUTPUT.lhp\n"
    "       lhpack --list PACK.lhp\n"
    "\n"
    "Packs every file below FOLDER into OUTPUT.lhp. Each member is named by its path below\n"
    "FOLDER with \"/\" separators, as the game names assets; the game finds members whatever\n"
    "their case. Folders named .svn and .cvs are left out, as the game leaves them out of its\n"
    "assets. Names are limited to 255 bytes and the pack to 2 GiB.\n"
    "\n"
    "When the game starts it mounts every file of its assets folder whose name contains \".lhp\",\n"
    "in name order: a later pack wins over an earlier one for a member both hold, and loose\n"
    "files in the assets folder win over pack members.\n"
    "\n"
    "  --list PACK.lhp  check PACK.lhp and print its members: offset, size and name\n"
    "  --help           show this text\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

// Appends to `files`, with `prefix` either empty or ending in "/". For folder "art" holding
// "ui/a.png", the inner call gets prefix "ui/" and adds {"ui/a.png", "art/ui/a.png"}. After a
// false return `files` may be partly filled, so the caller must give up on it.
bool Collect(const std::string& folder, const std::string& prefix,
             std::vector<std::pair<std::string, std::string>>& files) {
    port::shell::DirectoryListing listing;
    if (!listing.Open(folder)) {
        std::fprintf(stderr, "lhpack: cannot list %s\n", folder.c_str());
        return false;
    }
    std::vector<std::pair<std::string, bool>> entries;
    std::string name;
    bool isFolder = false;
    while (listing.Read(name, isFolder)) {
        // Following "." or ".." would send the recursion back into the same folder or its parent.
        if (name != "." && name != "..")
            entries.emplace_back(name, isFolder);
    }
    // Closed before the recursion below, so only one listing is open at a time however deep the
    // folders go.
    listing.Close();
    // Sorted so that the same folder always gives the same pack.
    std::sort(entries.begin(), entries.end());
    // A folder's members come where the folder's own name sorts: with folder "a" and file "a.txt",
    // "a/x" precedes "a.txt", although plain text order would put "a.txt" first.
    for (const auto& [entry, folderEntry] : entries) {
        std::string path = folder + "/" + entry;
        if (folderEntry) {
            // The match is exact and for folders alone; a plain file called ".svn" is packed.
            if (entry == ".svn" || entry == ".cvs")
                continue;
            if (!Collect(path, prefix + entry + "/", files))
                return false;
        } else {
            files.emplace_back(prefix + entry, path);
        }
    }
    return true;
}

// realpath fails for a path that does not exist, such as an output not yet written; the path then
// comes back as given. The buffer it allocates must be freed here.
std::string CanonicalOrSame(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string result(real);
    std::free(real);
    return result;
}

int Pack(std::string folder, const std::string& output) {
    // "art//" becomes "art", while "/" alone is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "lhpack: %s is not a folder\n", folder.c_str());
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> files;
    // A pack written into the folder it packs must not swallow an older copy of itself.
    std::string outputReal = CanonicalOrSame(output);
    std::vector<std::pair<std::string, std::string>> all;
    if (!Collect(folder, "", all))
        return 1;
    for (auto& file : all) {
        // Resolved paths are compared because "./art/x.lhp" and "art/x.lhp" name the same file.
        if (CanonicalOrSame(file.second) != outputReal)
            files.push_back(std::move(file));
    }
    KS50::TPackWriter writer;
    for (const auto& [name, path] : files) {
        if (!writer.AddFile(name, path)) {
            std::fprintf(stderr, "lhpack: %s\n", writer.GetProblem().c_str());
            return 1;
        }
    }
    if (!writer.Write(output)) {
        std::fprintf(stderr, "lhpack: %s\n", writer.GetProblem().c_str());
        return 1;
    }
    std::printf("lhpack: %zu members written to %s\n", writer.GetMemberCount(), output.c_str());
    return 0;
}

int List(const std::string& pack) {
    int fd = open(pack.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    // A folder can be opened for reading too, so the file type is checked as well.
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            close(fd);
        std::fprintf(stderr, "lhpack: cannot read %s\n", pack.c_str());
        return 1;
    }
    size_t size = static_cast<size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file goes straight to the "not a pack file"
    // message.
    void* view = size > 0 ? mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    // The mapping outlives the descriptor.
    close(fd);
    if (view == MAP_FAILED) {
        std::fprintf(stderr, "lhpack: %s is not a pack file\n", pack.c_str());
        return 1;
    }
    std::vector<KS50::TPackMember> members;
    std::string problem;
    KS50::TPackCheck check =
        KS50::ReadPackDirectory(static_cast<const unsigned char*>(view), size, members, problem);
    // Unmapped before the result is examined, so the returns below need no cleanup, but nothing
    // after this may read through `view`.
    munmap(view, size);
    if (check == KS50::TPackCheck::kNotPack) {
        std::fprintf(stderr, "lhpack: %s is not a pack file\n", pack.c_str());
        return 1;
    }
    if (check == KS50::TPackCheck::kMalformed) {
        std::fprintf(stderr, "lhpack: %s is damaged: %s\n", pack.c_str(), problem.c_str());
        return 1;
    }
    for (const KS50::TPackMember& member : members) {
        std::printf("%10d %10d %s\n", member.offset, member.size, member.name.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0)
        return List(argv[2]);
    // A leading "-" is taken for an unknown option and gets the usage text; a folder so named must
    // be given as "./-name".
    if (argc == 3 && argv[1][0] != '-')
        return Pack(argv[1], argv[2]);
    std::fputs(kUsage, stderr);
    return 2;
}
