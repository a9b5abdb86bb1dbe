/*
 * Builds tagged names and renders them as text. Each factory fills only the fields of its own kind
 * and leaves the rest at their defaults, and ToString chooses by that tag which fields to print.
 */
#include "core/files/resolved_name.h"

#include <cinttypes>
#include <cstdio>

namespace KS50 {

TResolvedName TResolvedName::Disk(const TString& realPath) {
    TResolvedName name;
    name.kind = kDisk;
    name.path = realPath;
    return name;
}

TResolvedName TResolvedName::PackMember(int pack, uint64_t generation, int offset, int size) {
    TResolvedName name;
    name.kind = kPack;
    name.pack = pack;
    name.generation = generation;
    name.offset = offset;
    name.size = size;
    return name;
}

TResolvedName TResolvedName::Memory(const void* address, size_t length) {
    TResolvedName name;
    name.kind = kMemory;
    name.address = address;
    name.length = length;
    return name;
}

TString TResolvedName::ToString() const {
    char text[64];
    switch (kind) {
        case kDisk:
            return path;
        case kPack:
            // Pack 2, offset 100, size 50 gives "@2:100,50"; the generation is left out, so the
            // text does not tell two mounts apart.
            std::snprintf(text, sizeof text, "@%d:%d,%d", pack, offset, size);
            return TString(text);
        case kMemory:
            // Decimal, as TMemoryFile::Open parses it.
            std::snprintf(text, sizeof text, "&%" PRIuPTR ",%zu",
                          reinterpret_cast<uintptr_t>(address), length);
            return TString(text);
        default:
            return TString();
    }
}

}  // namespace KS50
