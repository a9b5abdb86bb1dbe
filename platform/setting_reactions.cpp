// Settings that are commands: writing them makes the platform act at once.
#include "core/settings/settings.h"
#include "platform/device_services.h"
#include "platform/machine_specs.h"
#include "platform/main_loop.h"
#include "platform/platform_data.h"

namespace KS50 {

void TPlatformData::OnSettingChanged(const TString& key, const TString& value) {
    if (key == "viewportscale") {
        viewportScale = value.ToFloat();
        SyncRendererView(*this);
    } else if (key == "collectspecs") {
        // The report goes to the user data folder whatever folder the value names: a setting
        // must not choose where the program writes.
        WriteSystemReport();
    } else if (key == "getspecs") {
        TSettings::Set("specs", BuildMachineSpecs());
    } else if (key == "collectdxspecs") {
        if (DeviceServices().textureStatsQuery)
            DeviceServices().textureStatsQuery(kTextureStatsStart);
    } else if (key == "stopdxspecs") {
        if (DeviceServices().textureStatsQuery)
            DeviceServices().textureStatsQuery(kTextureStatsStop);
    } else if (key == "dumpdxspecs") {
        if (DeviceServices().textureStatsQuery)
            DeviceServices().textureStatsQuery(kTextureStatsDump);
    }
}

}  // namespace KS50
