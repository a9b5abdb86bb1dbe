// The players' profiles: per-player values by key. Only the current player's values are held
// here; storing them with the player's data comes with the profile files.
#pragma once

#include <map>

#include "core/text/string.h"

class profiles {
public:
    static profiles& get();

    // The current player's integer under the key, or the fallback.
    static int get_user_int(const KS50::TString& key, int fallback);
    static KS50::TString get_user_str(const KS50::TString& key, const KS50::TString& fallback);
    static void set_user_int(const KS50::TString& key, int value);
    static void set_user_str(const KS50::TString& key, const KS50::TString& value);
    static void clear();

private:
    std::map<KS50::TString, KS50::TString> values_;
};
