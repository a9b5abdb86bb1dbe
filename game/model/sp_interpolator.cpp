#include "game/model/sp_interpolator.h"

#include "game/model/fx_curves.h"

float sp_int_spin::interpolate(const key& a, const key&, float x) const {
    return x * a.value * 2 * kFxPi;
}
