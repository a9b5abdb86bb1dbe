#pragma once

#include <memory>

#include "core/files/byte_range_file_data.h"
#include "core/text/string.h"

namespace KS50 {

// A growing in-memory file (the name "buffer:"): code writes into it and then takes the bytes as
// one block through GetMemory. Reading and writing are both allowed whatever the mode.
class TStringFileData : public TByteRangeFileData {
public:
    bool Open(TString name, int mode) override;
    void Close() override;
    int Read(void* buffer, int count) override { return ReadFrom(buffer_.get(), buffer, count); }
    int Write(const void* buffer, int count) override;
    const void* GetMemory() override { return buffer_.get(); }

private:
    int mode_ = 0;
    std::unique_ptr<unsigned char[]> buffer_;
    int capacity_ = 0;
};

}  // namespace KS50
