#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KS50 {

// Builds a pack file (".lhp") from members given as bytes or as real files. Members are written
// in the order added, right after the directory; offsets and sizes must fit the format's signed
// 32-bit fields and names its 255-byte limit.
class TPackWriter {
public:
    // name: the member's path inside the assets namespace, "/" separators.
    bool AddMember(const std::string& name, std::string bytes);
    bool AddFile(const std::string& name, const std::string& realPath);
    size_t GetMemberCount() const { return members_.size(); }
    // Writes the pack to a real path through a temporary file in the same folder, renamed over
    // any old pack only when complete; false (and problem set) on any failure, with the old
    // pack left as it was.
    bool Write(const std::string& realPath);
    const std::string& GetProblem() const { return problem_; }

private:
    struct TSource {
        std::string name;
        std::string bytes;     // when realPath is empty
        std::string realPath;  // copied at Write
        int64_t size = 0;
    };
    bool Check(const std::string& name, int64_t size);

    std::vector<TSource> members_;
    int64_t dataBytes_ = 0;
    int64_t directoryBytes_ = 8;
    std::string problem_;
};

}  // namespace KS50
