// Ogg Vorbis sources: decoded by vorbisfile while playing, either straight from the file
// (streamed) or from a copy of the compressed file held in memory; the builder may instead
// decode a short sound completely at load.
#pragma once

#include <cstdint>
#include <memory>

#include "core/sound/sound_data_source.h"

struct OggVorbis_File;

namespace KS50 {

// A whole file in memory, read by the decoder through the memory callbacks.
struct OggMemoryBlock {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
    uint32_t position = 0;
};

class TOggDataSource : public TSoundDataSource {
public:
    TOggDataSource();
    ~TOggDataSource() override;

    uint32_t Read(void* destination, uint32_t position, uint32_t count) override;
    uint64_t GetTotalLength() override { return totalLength_; }
    int GetSampleRate() override { return sampleRate_; }
    int GetChannels() override { return channels_; }
    float GetDuration() override { return duration_; }

    // Opens the file (or the name with ".ogg" appended): decoded from the file itself when
    // streaming, else from a copy in memory. False, silently, when no such file exists; false
    // with a log line when it is not Ogg Vorbis.
    virtual bool Open(const TString& name, bool stream);

private:
    struct TDecoderDeleter {
        void operator()(OggVorbis_File* decoder) const;
    };

    // The length and duration of the leading links the sound plays (see the .cpp), given
    // where the first stream begins again (-1: nowhere).
    void MeasurePlayableLinks(const TString& name, int64_t restart);

    // Reaches a position by decoding from where the decoder is, or from the start: the way to
    // seek in a file whose stream begins again, where the granule positions the decoder's own
    // seek looks for come twice.
    bool SeekByDecoding(uint32_t target);

    int sampleRate_ = 0;
    int channels_ = 0;
    float duration_ = 0.0f;
    uint64_t totalLength_ = 0;
    // The leading links of the chain that share the first link's format: the sound's samples.
    int links_ = 1;
    // The first stream begins again after the sound's end (see SeekByDecoding).
    bool restarts_ = false;
    std::unique_ptr<OggVorbis_File, TDecoderDeleter> decoder_;
    // The byte position at which the previous read ended: a read from there needs no seek.
    uint32_t lastPosition_ = 0;
    // False after a failed seek: the decoder's position is unknown until the next seek.
    bool positionKnown_ = false;
};

class TOggDataSourceBuilder : public TSoundDataSourceBuilder {
public:
    // Decoding a sound into memory at load stops here; a longer one keeps its compressed copy
    // (a stored length can claim far more than the file holds).
    static constexpr uint64_t kMaxDecodedBytes = uint64_t(64) << 20;
    // In-memory sounds shorter than this are decoded at load.
    static constexpr float kDecodeAtLoadSeconds = 2.0f;

    std::shared_ptr<TSoundDataSource> Build(const TString& fileName, bool stream) override;
};

}  // namespace KS50
