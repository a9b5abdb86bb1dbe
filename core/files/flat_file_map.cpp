/*
 * Opens one byte range of a mounted pack and reads it in place. The text form is parsed into
 * numbers, which then take the same path as a direct open: find the mapping, check the range, keep
 * a share of the mapping until closing.
 */
#include "core/files/flat_file_map.h"

#include <cstdlib>
#include <cstring>

#include "core/files/file_map.h"
#include "core/files/pack_file.h"
#include "core/files/resolved_name.h"
#include "core/debug/log.h"
#include "core/text/format.h"

namespace KS50 {

bool TFlatFileMap::Open(TString name, int mode) {
    Close();
    const char* text = name.CStr();
    if (text[0] == '\0')
        return false;
    const char* colon = std::strchr(text, ':');
    const char* comma = std::strchr(text, ',');
    if (colon == nullptr || comma == nullptr)
        return false;
    // For "@3:100,20" this skips the "@" and stops at the colon, giving pack 3; the next line
    // reads offset 100 and size 20.
    int pack = std::atoi(text + 1);
    return OpenMember(pack, 0, std::atoi(colon + 1), std::atoi(comma + 1), mode);
}

bool TFlatFileMap::OpenMember(int pack, uint64_t generation, int offset, int size, int mode) {
    Close();
    bool known = false;
    std::shared_ptr<const TFileMapData> mapping = GetPackMapping(pack, generation, &known);
    if (!known)
        return false;
    TString resolved = TResolvedName::PackMember(pack, generation, offset, size).ToString();
    if (mapping == nullptr || mapping->GetBase() == nullptr) {
        Log(Format("error reading %s from flat file", resolved));
        return false;
    }
    // The directory was checked at mount; this guards names built by hand as well.
    if (offset < 0 || size < 0 ||
        static_cast<unsigned long long>(offset) + static_cast<unsigned long long>(size) >
            mapping->GetSize()) {
        // Offset 100 with size 20 needs a view of at least 120 bytes. The sum is widened first,
        // since two large ints would overflow.
        Log(Format("error reading %s from flat file", resolved));
        return false;
    }
    mapping_ = std::move(mapping);
    data_ = mapping_->GetBase() + offset;
    mode_ = mode;
    size_ = size;
    position_ = 0;
    eof_ = false;
    return true;
}

void TFlatFileMap::Close() {
    // This may drop the last share and unmap the view, so the pointer into it is cleared too.
    mapping_.reset();
    data_ = nullptr;
    ResetRange();
}

int TFlatFileMap::Read(void* buffer, int count) {
    if (data_ == nullptr)
        return 0;
    return ReadFrom(data_, buffer, count);
}

}  // namespace KS50
