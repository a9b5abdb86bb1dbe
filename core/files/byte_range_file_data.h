#pragma once

#include "core/files/file_data.h"

namespace KS50 {

// The stepping, seeking and reading shared by the file kinds whose bytes lie in one block of
// memory (pack members and "buffer:" files). Seeking never leaves 0..size, and only a seek that
// aimed past the end keeps the end-of-file flag.
class TByteRangeFileData : public TFileData {
public:
    void Unget() override;
    void Seek(int offset, int origin) override;
    int GetSize() override { return size_; }
    int Tell() override { return position_; }
    bool IsEof() override { return eof_; }

protected:
    // Copies up to count bytes from bytes + position; a short read raises the end-of-file flag.
    int ReadFrom(const unsigned char* bytes, void* buffer, int count);
    void ResetRange();

    int size_ = 0;
    int position_ = 0;
    bool eof_ = true;
};

}  // namespace KS50
