#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/text/string.h"

namespace KS50 {

// One read-only memory mapping of a whole file.
class TFileMapData {
public:
    TFileMapData() = default;
    ~TFileMapData() { Close(); }
    TFileMapData(const TFileMapData&) = delete;
    TFileMapData& operator=(const TFileMapData&) = delete;

    // Maps the file at a real path; releases any earlier mapping first.
    bool Map(const TString& realPath);
    void Close();
    const unsigned char* GetBase() const { return base_; }
    size_t GetSize() const { return size_; }

private:
    const unsigned char* base_ = nullptr;
    size_t size_ = 0;
};

// One mounted pack: its mapping and the name it was mounted by. Copies share the mapping.
//
// Open members hold the mapping too, so re-mounting a pack (which gives the handler a fresh
// mapping) never pulls the bytes from under a reader: the old view goes when its last reader
// closes. The generation tells index entries of an earlier mount from those of the current one.
class TFileMapHandler {
public:
    TFileMapHandler();
    virtual ~TFileMapHandler() = default;

    bool Map(const TString& name, const TString& realPath);
    // Lets go of the mapping; readers that still hold it keep reading.
    void Unmap();
    const unsigned char* GetBase() const { return data_->GetBase(); }
    size_t GetSize() const { return data_->GetSize(); }
    const TString& GetName() const { return name_; }
    const std::shared_ptr<const TFileMapData>& GetData() const { return data_; }
    uint64_t GetGeneration() const { return generation_; }
    void SetGeneration(uint64_t generation) { generation_ = generation; }

private:
    std::shared_ptr<const TFileMapData> data_;
    TString name_;
    uint64_t generation_ = 0;
};

}  // namespace KS50
