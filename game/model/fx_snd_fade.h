// The fade of a sound: an effect without a target whose position is read back as a volume
// factor by the one that owns it (the music's songs fade in and out this way).
#pragma once

#include "game/model/fx.h"

class fx_snd_fade : public fx {
public:
    void apply() override { level = t; }

    // 0 silent .. 1 full; follows t on every applied step.
    float level = 0;
};
