#include "core/sound/ogg_data_source.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/debug/log.h"
#include "core/files/file.h"
#include "core/files/file_data.h"
#include "core/settings/settings_flag.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

constexpr const char* kOpenFailed = "OGG file could not be opened";
constexpr const char* kOggExtension = ".ogg";
constexpr const char* kKeepUncompressedKey = "keepogguncompressed";
constexpr const char* kFormatChanges =
    "OGG file %s changes its format in link %d: the sound ends before it";
constexpr const char* kStreamRestarts = "OGG file %s begins its stream again: the sound ends there";
constexpr int kBytesPerSample = 2;

bool SameFormat(const vorbis_info* a, const vorbis_info* b) {
    return a != nullptr && b != nullptr && a->channels == b->channels && a->rate == b->rate;
}

// --- Over an open file of the virtual file system ---

size_t OggFileRead(void* destination, size_t size, size_t count, void* source) {
    auto* file = static_cast<TFile*>(source);
    if (size == 0 || count == 0) {
        return 0;
    }
    const size_t wanted = std::min<size_t>(size * count, INT_MAX);
    const int read = FileRead(file, destination, int(wanted));
    if (read <= 0) {
        return 0;
    }
    // Only whole elements count: the bytes of a partial one are read again next time.
    const int partial = int(size_t(read) % size);
    if (partial != 0) {
        FileSeek(file, -partial, kSeekCurrent);
    }
    return size_t(read) / size;
}

int OggFileSeek(void* source, ogg_int64_t offset, int whence) {
    int origin = kSeekStart;
    if (whence == SEEK_CUR) {
        origin = kSeekCurrent;
    } else if (whence == SEEK_END) {
        origin = kSeekEnd;
    }
    FileSeek(static_cast<TFile*>(source), int(int32_t(offset)), origin);
    return 0;
}

int OggFileClose(void* source) {
    FileClose(static_cast<TFile*>(source));
    return 0;
}

long OggFileTell(void* source) {
    return FileTell(static_cast<TFile*>(source));
}

// --- Over a copy in memory ---

size_t OggMemoryRead(void* destination, size_t size, size_t count, void* source) {
    auto* block = static_cast<OggMemoryBlock*>(source);
    const size_t left = block->size - block->position;
    const size_t n = std::min(size * count, left);
    std::memcpy(destination, block->bytes.get() + block->position, n);
    block->position += uint32_t(n);
    return n;
}

int OggMemorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* block = static_cast<OggMemoryBlock*>(source);
    ogg_int64_t position = 0;
    switch (whence) {
        case SEEK_SET:
            position = offset;
            break;
        case SEEK_CUR:
            position = block->position + offset;
            break;
        case SEEK_END:
            position = block->size + offset;
            break;
        default:
            return -1;
    }
    block->position = uint32_t(std::clamp<ogg_int64_t>(position, 0, block->size));
    return 0;
}

int OggMemoryClose(void* source) {
    delete static_cast<OggMemoryBlock*>(source);
    return 0;
}

long OggMemoryTell(void* source) {
    return long(static_cast<OggMemoryBlock*>(source)->position);
}

const ov_callbacks kFileCallbacks = {&OggFileRead, &OggFileSeek, &OggFileClose, &OggFileTell};
const ov_callbacks kMemoryCallbacks = {&OggMemoryRead, &OggMemorySeek, &OggMemoryClose,
                                       &OggMemoryTell};

uint32_t ReadLittleEndian32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// Files joined end to end by a writer that gives every stream the same serial number make no
// chain the decoder can see: it takes the second file's headers and audio for more of the
// first stream and decodes them in the first one's format. Walks the page headers from the
// start (bodies are skipped) and gives the granule position the first stream reached before a
// page that begins it again; -1 when no such page comes before another stream's first page,
// the end, or a damaged page. Leaves the source at its start.
ogg_int64_t FindStreamRestart(void* source, const ov_callbacks& io) {
    constexpr int kPageHeader = 27;
    constexpr unsigned char kBeginsStream = 0x02;
    unsigned char header[kPageHeader + 255];
    ogg_int64_t offset = 0;
    ogg_int64_t reached = 0;
    uint32_t serial = 0;
    ogg_int64_t restart = -1;
    for (bool first = true;; first = false) {
        io.seek_func(source, offset, SEEK_SET);
        if (io.read_func(header, 1, kPageHeader, source) != size_t(kPageHeader) ||
            std::memcmp(header, "OggS", 4) != 0) {
            break;
        }
        const int segments = header[kPageHeader - 1];
        if (io.read_func(header + kPageHeader, 1, size_t(segments), source) != size_t(segments)) {
            break;
        }
        const uint32_t pageSerial = ReadLittleEndian32(header + 14);
        if (first) {
            serial = pageSerial;
        } else if ((header[5] & kBeginsStream) != 0) {
            restart = pageSerial == serial ? reached : -1;
            break;
        }
        ogg_int64_t granule = 0;
        std::memcpy(&granule, header + 6, sizeof granule);  // little-endian, as on this system
        if (pageSerial == serial) {
            reached = std::max(reached, granule);
        }
        int body = 0;
        for (int i = 0; i < segments; ++i) {
            body += header[kPageHeader + i];
        }
        offset += kPageHeader + segments + body;
    }
    io.seek_func(source, 0, SEEK_SET);
    return restart;
}

// Reads the whole file into a block and closes the file.
std::unique_ptr<OggMemoryBlock> ReadIntoMemory(TFile* file) {
    auto block = std::make_unique<OggMemoryBlock>();
    FileSeek(file, 0, kSeekEnd);
    const int size = std::max(FileTell(file), 0);
    FileSeek(file, 0, kSeekStart);
    block->bytes = std::make_unique<uint8_t[]>(size_t(size));
    block->size = uint32_t(std::max(FileRead(file, block->bytes.get(), size), 0));
    FileClose(file);
    return block;
}

}  // namespace

void TOggDataSource::TDecoderDeleter::operator()(OggVorbis_File* decoder) const {
    // Also closes the file or frees the block through the close callback.
    ov_clear(decoder);
    delete decoder;
}

TOggDataSource::TOggDataSource() = default;
TOggDataSource::~TOggDataSource() = default;

bool TOggDataSource::Open(const TString& name, bool stream) {
    TFile* file = FileOpen(name, 0);
    if (file == nullptr) {
        file = FileOpen(name + kOggExtension, 0);
    }
    if (file == nullptr) {
        return false;
    }
    auto* decoder = new OggVorbis_File();
    int result = 0;
    std::unique_ptr<OggMemoryBlock> block;
    ogg_int64_t restart = -1;
    if (stream) {
        restart = FindStreamRestart(file, kFileCallbacks);
        result = ov_open_callbacks(file, decoder, nullptr, 0, kFileCallbacks);
    } else {
        block = ReadIntoMemory(file);
        file = nullptr;
        restart = FindStreamRestart(block.get(), kMemoryCallbacks);
        result = ov_open_callbacks(block.get(), decoder, nullptr, 0, kMemoryCallbacks);
    }
    if (result < 0) {
        // A failed open leaves the data source to its caller.
        Log(kOpenFailed);
        delete decoder;
        if (file != nullptr) {
            FileClose(file);
        }
        return false;
    }
    block.release();  // the decoder owns it now and frees it through the close callback
    decoder_.reset(decoder);

    const vorbis_info* info = ov_info(decoder, 0);
    sampleRate_ = info != nullptr ? int(info->rate) : 0;
    channels_ = info != nullptr ? info->channels : 0;
    MeasurePlayableLinks(name, restart);
    positionKnown_ = ov_pcm_seek(decoder, 0) == 0;
    lastPosition_ = 0;
    return true;
}

void TOggDataSource::MeasurePlayableLinks(const TString& name, int64_t restart) {
    OggVorbis_File* decoder = decoder_.get();
    links_ = 1;
    restarts_ = restart >= 0;
    ogg_int64_t frames = 0;
    double seconds = 0.0;
    if (restarts_) {
        // The first stream begins again inside what the decoder takes for its first link:
        // the sound is what came before, counted from the link's first sample. (The decoder's
        // own count for the link ends at the last file's last sample, which says nothing.)
        Log(Format(kStreamRestarts, name));
        frames = std::max<ogg_int64_t>(restart - decoder->pcmlengths[0], 0);
        seconds = sampleRate_ > 0 ? double(frames) / sampleRate_ : 0.0;
    } else {
        // A chain (files with streams of their own numbers joined end to end) may change its
        // format from one link to the next; a voice plays one format, so the sound ends
        // before the first link that differs.
        const int links = std::max(int(ov_streams(decoder)), 1);
        while (links_ < links && SameFormat(ov_info(decoder, links_), ov_info(decoder, 0))) {
            ++links_;
        }
        if (links_ < links) {
            Log(Format(kFormatChanges, name, links_ + 1));
        }
        for (int link = 0; link < links_; ++link) {
            seconds += std::max(ov_time_total(decoder, link), 0.0);
            frames += std::max<ogg_int64_t>(ov_pcm_total(decoder, link), 0);
        }
    }
    duration_ = float(seconds);
    totalLength_ = uint64_t(frames) * uint64_t(channels_) * kBytesPerSample;
}

uint32_t TOggDataSource::Read(void* destination, uint32_t position, uint32_t count) {
    if (!decoder_ || channels_ <= 0) {
        return 0;
    }
    // Nothing past the links of the sound's own format is delivered.
    if (uint64_t(position) >= totalLength_) {
        return 0;
    }
    count = uint32_t(std::min<uint64_t>(count, totalLength_ - position));
    if (!positionKnown_ || position != lastPosition_) {
        const uint32_t frameBytes = uint32_t(kBytesPerSample * channels_);
        if (restarts_) {
            positionKnown_ = SeekByDecoding(position - position % frameBytes);
        } else {
            positionKnown_ = ov_pcm_seek(decoder_.get(), position / frameBytes) == 0;
        }
        lastPosition_ = position;
        if (!positionKnown_) {
            return 0;
        }
    }
    auto* bytes = static_cast<char*>(destination);
    uint32_t done = 0;
    while (done < count) {
        int section = 0;
        const int wanted = int(std::min<uint32_t>(count - done, INT_MAX));
        const long result =
            ov_read(decoder_.get(), bytes + done, wanted, 0, kBytesPerSample, 1, &section);
        if (result == OV_HOLE) {
            continue;  // a gap in the data: decoding goes on after it
        }
        if (result <= 0 || section >= links_) {
            break;  // the end, damage the decoder cannot pass, or a link of another format
        }
        done += uint32_t(result);
    }
    lastPosition_ += done;
    return done;
}

bool TOggDataSource::SeekByDecoding(uint32_t target) {
    uint32_t at = lastPosition_;
    if (!positionKnown_ || target < at) {
        if (ov_pcm_seek(decoder_.get(), 0) != 0) {
            return false;
        }
        at = 0;
    }
    char scratch[4096];
    while (at < target) {
        int section = 0;
        const int wanted = int(std::min<uint32_t>(sizeof scratch, target - at));
        const long result =
            ov_read(decoder_.get(), scratch, wanted, 0, kBytesPerSample, 1, &section);
        if (result == OV_HOLE) {
            continue;
        }
        if (result <= 0) {
            return false;
        }
        at += uint32_t(result);
    }
    return true;
}

std::shared_ptr<TSoundDataSource> TOggDataSourceBuilder::Build(const TString& fileName,
                                                               bool stream) {
    auto source = std::make_shared<TOggDataSource>();
    if (!source->Open(fileName, stream)) {
        return nullptr;
    }
    if (stream) {
        return source;
    }
    const bool decodeNow =
        source->GetDuration() < kDecodeAtLoadSeconds || settings_flag(kKeepUncompressedKey);
    if (decodeNow && source->GetTotalLength() <= kMaxDecodedBytes) {
        return std::make_shared<TMemDataSource>(*source);
    }
    return source;
}

}  // namespace KS50
