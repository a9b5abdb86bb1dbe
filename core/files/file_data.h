#pragma once

namespace KS50 {

// Open modes shared by every file kind and by TFile::Open.
enum : int {
    kFileRead = 0,
    kFileWrite = 1,  // create or truncate
    kFileAppend = 2,
    kFileUpdate = 3,  // read and update an existing file
};

// Seek origins. The numbering is the framework's own, not stdio's: stored code and scripts pass
// these numbers, so SEEK_SET and friends must never be handed through unchanged.
enum : int {
    kSeekCurrent = 0,
    kSeekStart = 1,
    kSeekEnd = 2,
};

class TString;

// One open file of any kind: a disk file, a registered memory buffer, a growing "buffer:" file or
// a member of a mounted pack.
class TFileData {
public:
    virtual ~TFileData() = default;
    virtual bool Open(TString name, int mode) = 0;
    virtual void Close() = 0;
    // Steps back over the last byte read.
    virtual void Unget() = 0;
    virtual void Seek(int offset, int origin) = 0;
    virtual int GetSize() = 0;
    virtual int Tell() = 0;
    virtual int Read(void* buffer, int count) = 0;
    virtual int Write(const void* buffer, int count) = 0;
    virtual bool IsEof() = 0;
    // The whole content when it already lies in memory, else null.
    virtual const void* GetMemory() { return nullptr; }
};

// The position a seek lands on, kept inside 0..size: no file kind reads or writes before its
// first byte, and the in-memory kinds never beyond their last. beyondEnd (optional) tells whether
// the seek aimed past the size.
int ClampSeekPosition(long long position, int offset, int origin, int size,
                      bool* beyondEnd = nullptr);

}  // namespace KS50
