// The text of a graphics device result code, for log lines such as
// "DX Error: %s (0x%x), File %s, Line %d".
#pragma once

namespace KS50 {

// "NAME: description" for a device result code (the Direct3D 9 codes our device returns and
// the general system codes it shares). The text stays valid until the calling thread's next
// call.
const char* DxErrorText(long code);

}  // namespace KS50
