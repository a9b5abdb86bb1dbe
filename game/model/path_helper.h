// Finding game files under the enabled folder prefixes, in order. Until the board installs
// its prefixes, the name is looked up as it is.
#pragma once

#include <vector>

#include "core/text/string.h"

class path_helper {
public:
    // The first prefix plus the name that names an existing file; empty text (and a line on
    // "path_helper") when none does.
    static KS50::TString find(const KS50::TString& name);
    static std::vector<KS50::TString>& prefixes();
};
