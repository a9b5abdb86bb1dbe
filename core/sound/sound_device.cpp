/*
 * Turns a failed device call into one log line, casting the signed result to unsigned for its
 * hexadecimal form.
 */
#include "core/sound/sound_device.h"

#include "core/debug/dx_error.h"
#include "core/debug/log.h"
#include "core/text/format.h"

namespace KS50 {

void LogSoundDeviceError(TSoundResult result, const char* unit, int site) {
    Log(Format("DX Error: %s (0x%x), File %s, Line %d", DxErrorText(result),
               static_cast<unsigned>(result), unit, site));
}

}  // namespace KS50
