#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/string.h"

namespace KS50 {

// What a virtual name stands for. The kind travels as a tag: a real path that happens to begin
// with "@" or "&" is still a real path, never a pack member or a raw address.
struct TResolvedName {
    enum Kind : uint8_t { kNone, kDisk, kPack, kMemory };

    Kind kind = kNone;
    TString path;   // kDisk: the real path, with the case it has on disk
    int pack = -1;  // kPack: pack number, mount generation, member offset and size
    uint64_t generation = 0;
    int offset = 0;
    int size = 0;
    const void* address = nullptr;  // kMemory: the registered bytes
    size_t length = 0;

    static TResolvedName Disk(const TString& realPath);
    static TResolvedName PackMember(int pack, uint64_t generation, int offset, int size);
    static TResolvedName Memory(const void* address, size_t length);

    bool IsEmpty() const { return kind == kNone; }
    // The text form: the real path, "@" pack ":" offset "," size, or "&" address "," length.
    TString ToString() const;
};

}  // namespace KS50
