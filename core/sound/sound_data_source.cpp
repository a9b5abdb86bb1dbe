/*
 * Holds fully decoded sounds in memory and keeps the table that leads from a file extension to its
 * builder. Registering and finding pass the extension through the same Key, so "OGG" and "ogg"
 * meet in one entry. A builder has to be registered before the first sound loads, since an
 * extension without an entry yields null.
 */
#include "core/sound/sound_data_source.h"

#include <cstring>
#include <map>

#include "core/sound/ogg_data_source.h"

namespace KS50 {

namespace {

// The table is made on the first call, so a registration during static initialization already
// finds it constructed.
std::map<TString, TSoundDataSourceBuilder*>& Builders() {
    static std::map<TString, TSoundDataSourceBuilder*> builders;
    return builders;
}

TString Key(const TString& extension) {
    TString key = extension;
    return key.MakeLower();
}

}  // namespace

TMemDataSource::TMemDataSource(TSoundDataSource& source)
    : size_(uint32_t(source.GetTotalLength())),
      channels_(source.GetChannels()),
      sampleRate_(source.GetSampleRate()),
      duration_(source.GetDuration()) {
    bytes_ = std::make_unique<uint8_t[]>(size_);  // zeroed: a short decode leaves silence
    source.Read(bytes_.get(), 0, size_);
}

uint32_t TMemDataSource::Read(void* destination, uint32_t position, uint32_t count) {
    if (position >= size_) {
        return 0;
    }
    // Cannot wrap, as position is below size_ here: with 1000 bytes, a read of 256 from 900 gives
    // 100.
    const uint32_t n = std::min(count, size_ - position);
    std::memcpy(destination, bytes_.get() + position, n);
    return n;
}

void RegisterSoundDataSourceBuilder(const TString& extension, TSoundDataSourceBuilder* builder) {
    Builders()[Key(extension)] = builder;
}

TSoundDataSourceBuilder* FindSoundDataSourceBuilder(const TString& extension) {
    auto found = Builders().find(Key(extension));
    return found != Builders().end() ? found->second : nullptr;
}

std::vector<TString> GetSoundDataSourceExtensions() {
    std::vector<TString> extensions;
    for (const auto& entry : Builders()) {
        extensions.push_back(entry.first);
    }
    return extensions;
}

void RegisterOggDataSourceBuilder() {
    static TOggDataSourceBuilder builder;
    RegisterSoundDataSourceBuilder("ogg", &builder);
}

}  // namespace KS50
