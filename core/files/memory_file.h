#pragma once

#include <cstddef>

#include "core/files/file_data.h"
#include "core/text/string.h"

namespace KS50 {

// Reads, in place, a buffer that some code registered under a virtual name. Opened by the
// resolved form "&" address "," length.
class TMemoryFile : public TFileData {
public:
    bool Open(TString name, int mode) override;
    // The same as Open on the resolved form, without the round trip through text.
    bool OpenBuffer(const void* data, size_t length, int mode);
    void Close() override;
    void Unget() override { Seek(-1, kSeekCurrent); }
    void Seek(int offset, int origin) override;
    int GetSize() override { return size_; }
    int Tell() override { return position_; }
    int Read(void* buffer, int count) override;
    int Write(const void*, int) override { return 0; }
    bool IsEof() override { return position_ == size_; }

private:
    const unsigned char* data_ = nullptr;
    int position_ = 0;
    int size_ = 0;
    int mode_ = 0;
};

}  // namespace KS50
