#include "game/flow/profiles.h"

#include "core/text/format.h"

using KS50::TString;

profiles& profiles::get() {
    static profiles current;
    return current;
}

int profiles::get_user_int(const TString& key, int fallback) {
    auto found = get().values_.find(key);
    return found != get().values_.end() ? found->second.ToInt() : fallback;
}

TString profiles::get_user_str(const TString& key, const TString& fallback) {
    auto found = get().values_.find(key);
    return found != get().values_.end() ? found->second : fallback;
}

void profiles::set_user_int(const TString& key, int value) {
    get().values_[key] = KS50::Printf("%i", value);
}

void profiles::set_user_str(const TString& key, const TString& value) {
    get().values_[key] = value;
}

void profiles::clear() {
    get().values_.clear();
}
