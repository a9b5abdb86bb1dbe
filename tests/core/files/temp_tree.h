// A temporary folder tree for file-layer tests, made under a unique mkdtemp path and removed
// with everything in it when the test ends.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace KS50 {
namespace testing_files {

class TTempTree {
public:
    TTempTree() {
        char pattern[] = "/tmp/ks50_files_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        root_ = made != nullptr ? made : "";
    }
    ~TTempTree() {
        if (root_.empty())
            return;
        std::error_code ignored;
        // Read-only files made by a test must not keep the tree alive.
        for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(root_, ignored);
    }
    TTempTree(const TTempTree&) = delete;
    TTempTree& operator=(const TTempTree&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    // Writes a file below the root, making the folders on the way.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        std::string path = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string MakeFolder(const std::string& relative) const {
        std::string path = Path(relative);
        std::filesystem::create_directories(path);
        return path;
    }

    std::string Read(const std::string& relative) const {
        std::ifstream in(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Exists(const std::string& relative) const {
        return std::filesystem::exists(Path(relative));
    }

private:
    std::string root_;
};

// Raw pack bytes, so tests can build damaged packs as easily as sound ones.
class TRawPack {
public:
    TRawPack& Magic(const std::string& magic = "LHPK") {
        bytes_ += magic;
        return *this;
    }
    TRawPack& Int32(int32_t value) {
        uint32_t v = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return *this;
    }
    TRawPack& Entry(const std::string& name, int32_t offset, int32_t size) {
        bytes_.push_back(static_cast<char>(name.size()));
        bytes_ += name;
        return Int32(offset).Int32(size);
    }
    TRawPack& Bytes(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    size_t Size() const { return bytes_.size(); }
    const std::string& Get() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace testing_files
}  // namespace KS50
