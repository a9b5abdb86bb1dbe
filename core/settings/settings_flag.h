#pragma once

namespace KS50 {

class TString;

// True when the setting's value, read as an integer (leading digits with an optional sign), is
// not 0; false for an absent key.
bool settings_flag(const TString& key);

}  // namespace KS50
