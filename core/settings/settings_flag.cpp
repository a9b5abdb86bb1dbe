/*
 * Reads a setting as a switch, looked up anew each call.
 */
#include "core/settings/settings_flag.h"

#include "core/settings/settings.h"

namespace KS50 {

bool settings_flag(const TString& key) {
    return TSettings::Get(key, TString()).ToInt(0) != 0;
}

}  // namespace KS50
