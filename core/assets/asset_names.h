// Asset request names: "path<object>?option,option". Options come after the first "?" and are
// separated by "," or a further "?"; their meaning is the asset kind's.
#pragma once

#include <set>

#include "core/text/string.h"

namespace KS50 {

// Ordered by the TString comparison, duplicates dropped.
using TAssetOptionSet = std::set<TString>;

// The text before the first "?"; the whole name when there is none.
TString StripAssetOptions(const TString& name);

// Adds the name's options to the set. "a?,x" adds the empty option and "x"; a separator at the
// very end adds nothing.
void ParseAssetOptions(const TString& name, TAssetOptionSet& options);

// "" for an empty set, else "?" and the options in set order joined by ",".
TString JoinAssetOptions(const TAssetOptionSet& options);

// The name with its options and the given ones (a plain list such as "slow,alpha"), sorted and
// without duplicates.
TString MergeAssetOptions(const TString& name, const TString& extraOptions);

// The name with the given options taken out of its option list.
TString RemoveAssetOptions(const TString& name, const TString& extraOptions);

// Whether the name's option list holds exactly this option.
bool HasAssetOption(const TString& name, const TString& option);

}  // namespace KS50
