#include "core/sound/sound_data_source.h"

#include <map>

namespace KS50 {

namespace {

std::map<TString, TSoundDataSourceBuilder*>& Builders() {
    static std::map<TString, TSoundDataSourceBuilder*> builders;
    return builders;
}

TString Key(const TString& extension) {
    TString key = extension;
    return key.MakeLower();
}

}  // namespace

std::shared_ptr<TSoundDataSource> TOggDataSourceBuilder::Build(const TString& /*fileName*/,
                                                               bool /*stream*/) {
    return nullptr;
}

void RegisterSoundDataSourceBuilder(const TString& extension, TSoundDataSourceBuilder* builder) {
    Builders()[Key(extension)] = builder;
}

TSoundDataSourceBuilder* FindSoundDataSourceBuilder(const TString& extension) {
    auto found = Builders().find(Key(extension));
    return found != Builders().end() ? found->second : nullptr;
}

void RegisterOggDataSourceBuilder() {
    static TOggDataSourceBuilder builder;
    RegisterSoundDataSourceBuilder("ogg", &builder);
}

}  // namespace KS50
