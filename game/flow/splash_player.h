// The splash a script asked for (`play_flash`), shown at the board's next update through the
// window script. The first showing of a splash in a profile cannot be cut short; the profile
// remembers every splash it has seen in the text "viewed_files" ("|name|name...").
#pragma once

#include "core/text/string.h"

namespace KS50 {
class TScript;
}  // namespace KS50

class splash_player {
public:
    static constexpr const char* kViewedKey = "viewed_files";
    static constexpr const char* kChannel = "splash";

    void request(const KS50::TString& name);
    void update();

    // Whether the "|"-separated list names the splash as a whole entry.
    static bool listed(const KS50::TString& viewed, const KS50::TString& name);

    // The window manager's script unless one is set (tests).
    void script_set(KS50::TScript* script) { script_ = script; }

    KS50::TString pending;
    bool already_viewed = false;
    // Debug runs: requests are ignored while set.
    bool skip_animations = false;

private:
    KS50::TScript* script_ = nullptr;
};
