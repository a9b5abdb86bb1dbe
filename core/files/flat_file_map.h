#pragma once

#include <cstdint>
#include <memory>

#include "core/files/byte_range_file_data.h"
#include "core/text/string.h"

namespace KS50 {

class TFileMapData;

// One member of a mounted pack, read straight from the pack's mapped view (never copied).
class TFlatFileMap : public TByteRangeFileData {
public:
    // The name is the resolved form "@" pack ":" offset "," size.
    bool Open(TString name, int mode) override;
    // Opens a member of the given mount generation; 0 accepts whatever is mounted now.
    bool OpenMember(int pack, uint64_t generation, int offset, int size, int mode);
    void Close() override;
    int Read(void* buffer, int count) override;
    // Members are read-only: opening one for writing succeeds and writes nothing.
    int Write(const void*, int) override { return 0; }

private:
    int mode_ = 0;
    const unsigned char* data_ = nullptr;
    // Keeps the view alive while this member is open, whatever happens to the mount.
    std::shared_ptr<const TFileMapData> mapping_;
};

}  // namespace KS50
