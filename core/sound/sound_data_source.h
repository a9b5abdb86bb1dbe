// Builders of sound data sources, registered by file extension: a sound asks the builder of
// its file's extension for the source of its samples.
#pragma once

#include <memory>

#include "core/text/string.h"

namespace KS50 {

class TSoundDataSource;

class TSoundDataSourceBuilder {
public:
    virtual ~TSoundDataSourceBuilder() = default;
    // The source for a file, streamed or decoded at once; empty when it cannot be made.
    virtual std::shared_ptr<TSoundDataSource> Build(const TString& fileName, bool stream) = 0;
};

// The builder for Ogg Vorbis files. Decoding arrives with the sound assets; until then it
// makes no source, so a sound reports its load as failed rather than playing garbage.
class TOggDataSourceBuilder : public TSoundDataSourceBuilder {
public:
    std::shared_ptr<TSoundDataSource> Build(const TString& fileName, bool stream) override;
};

// Stores the builder (not owned; it lives for the process) under the extension, replacing an
// earlier one. Extensions are compared in lower case.
void RegisterSoundDataSourceBuilder(const TString& extension, TSoundDataSourceBuilder* builder);
// The builder for an extension, or null.
TSoundDataSourceBuilder* FindSoundDataSourceBuilder(const TString& extension);
// Registers the one TOggDataSourceBuilder under "ogg".
void RegisterOggDataSourceBuilder();

}  // namespace KS50
