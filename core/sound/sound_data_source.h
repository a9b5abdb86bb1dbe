// Where a sound's samples come from: a source delivers 16-bit little-endian signed PCM bytes,
// interleaved by channel, from any byte position. One source serves every voice of its sound;
// each voice keeps its own position and passes it on every read. Builders, registered by file
// extension, make the source for a file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/string.h"

namespace KS50 {

class TSoundDataSource {
public:
    virtual ~TSoundDataSource() = default;
    // Copies up to `count` bytes from byte `position` and returns how many; fewer (0 at the
    // end) once the source runs out.
    virtual uint32_t Read(void* destination, uint32_t position, uint32_t count) = 0;
    virtual uint64_t GetTotalLength() = 0;
    virtual int GetSampleRate() = 0;
    virtual int GetChannels() = 0;
    // Seconds.
    virtual float GetDuration() = 0;
};

// A source decoded completely into memory: overlapping plays of a short sound cost a copy
// and never a seek.
class TMemDataSource : public TSoundDataSource {
public:
    // Takes the other source's format and reads all of it from position 0. What the other
    // source cannot deliver of its announced length stays silence.
    explicit TMemDataSource(TSoundDataSource& source);

    uint32_t Read(void* destination, uint32_t position, uint32_t count) override;
    uint64_t GetTotalLength() override { return size_; }
    int GetSampleRate() override { return sampleRate_; }
    int GetChannels() override { return channels_; }
    float GetDuration() override { return duration_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t size_ = 0;
    int channels_ = 0;
    int sampleRate_ = 0;
    float duration_ = 0.0f;
};

class TSoundDataSourceBuilder {
public:
    virtual ~TSoundDataSourceBuilder() = default;
    // The source for a file, streamed or decoded at once; empty when it cannot be made.
    virtual std::shared_ptr<TSoundDataSource> Build(const TString& fileName, bool stream) = 0;
};

// Stores the builder (not owned; it lives for the process) under the extension, replacing an
// earlier one. Extensions are compared in lower case.
void RegisterSoundDataSourceBuilder(const TString& extension, TSoundDataSourceBuilder* builder);
// The builder for an extension, or null.
TSoundDataSourceBuilder* FindSoundDataSourceBuilder(const TString& extension);
// The registered extensions in key order (the order in which names without an extension
// try them).
std::vector<TString> GetSoundDataSourceExtensions();
// Registers the one TOggDataSourceBuilder under "ogg".
void RegisterOggDataSourceBuilder();

}  // namespace KS50
