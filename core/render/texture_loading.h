// How a texture name is read: options after "?", the image file found by extension when the
// name has none, the decoder chosen by the file name, a mask image merged into the alpha.
#pragma once

#include "core/text/string.h"

namespace KS50 {

// The image file to read for a name (its options kept after it), or empty. A name whose file
// exists must carry a known image extension; otherwise ".pvr", ".jpg", ".png" and ".jp2" are
// tried in that order.
TString ResolveFileName(const TString& name);

}  // namespace KS50
