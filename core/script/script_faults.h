// A fault switch for fuzzing and tests: the allocator of bounded script states (TScriptLimits)
// refuses a chosen block, as a state at its limit would, so that every road a refusal opens
// is walked on purpose rather than only where a script happens to fill its state.
#pragma once

namespace KS50 {

// The `nth` block a bounded state asks to grow inside a run from now on (1: the next) is
// refused once; 0 refuses none. Outside a run nothing is refused: the framework's own pushes
// there count on the room kept for them.
void RefuseScriptGrowthAt(unsigned long nth);

}  // namespace KS50
