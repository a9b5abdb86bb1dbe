// The machine's specs for the metrics and support tools: graphics capabilities and an
// extract of the system report, as an XML text with the root "specs".
#pragma once

#include "core/text/string.h"

namespace KS50 {

// The specs: capability entries of the current device (or "NoDX9" without one), then
// the listed elements of "user:dxdiag.xml" when it exists.
TString BuildMachineSpecs();

// Writes the system report "dxdiag.xml" into the user data folder: the system, processor,
// memory and graphics driver as the elements BuildMachineSpecs copies. No program runs.
bool WriteSystemReport();

}  // namespace KS50
