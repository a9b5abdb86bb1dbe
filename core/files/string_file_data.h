#pragma once

#include <memory>

#include "core/files/file_data.h"
#include "core/text/string.h"

namespace KS50 {

// A growing in-memory file (the name "buffer:"): code writes into it and then takes the bytes as
// one block through GetMemory. Reading and writing are both allowed whatever the mode.
class TStringFileData : public TFileData {
public:
    bool Open(TString name, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(int offset, int origin) override;
    int GetSize() override { return size_; }
    int Tell() override { return position_; }
    int Read(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    bool IsEof() override { return eof_; }
    const void* GetMemory() override { return buffer_.get(); }

private:
    int mode_ = 0;
    std::unique_ptr<unsigned char[]> buffer_;
    int capacity_ = 0;
    int size_ = 0;
    int position_ = 0;
    bool eof_ = true;
};

}  // namespace KS50
