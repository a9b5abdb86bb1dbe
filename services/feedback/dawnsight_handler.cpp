/*
 * Sets up metrics at start-up: stores a machine identifier built from eight bytes, then may
 * register the handler that writes status blocks as CSV lines of the session.
 */
#include "services/feedback/dawnsight_handler.h"

#include <cstring>

#include "core/settings/settings.h"
#include "core/settings/settings_flag.h"
#include "port/net/hardware_address.h"
#include "port/shell/guid.h"
#include "services/game_state/game_state.h"
#include "services/metrics/post_metrics.h"

namespace KS50 {

TDawnsightHandler::~TDawnsightHandler() {
    // Called here because virtual calls made in the base destructor would no longer reach this
    // class's WriteBlock.
    CheckTimers();
    GetSession().SaveTime();
}

void TDawnsightHandler::WriteBlock(const TStatusBlock& block, TMetricsSession& session) {
    session.AppendCsvLine(block.GetName(), block.Evaluate(session));
}

TString ComputeComputerIdFrom(const std::uint8_t address[8]) {
    std::uint8_t b[8];
    std::memcpy(b, address, 8);
    b[6] = b[3];
    b[7] = b[4];
    char id[17];
    for (int i = 0; i < 8; ++i) {
        // Each byte is XORed with the next, the last with the first, and gives two characters: x =
        // 0xA5 at i = 2 gives 0x05 + 0x40 = 'E' and 5 + 2 + 0x42 = 'I'.
        const std::uint8_t x = b[(i + 1) % 8] ^ b[i];
        id[2 * i] = char((x & 0x1F) + 0x40);
        id[2 * i + 1] = char((x >> 5) + i + 0x42);
    }
    id[16] = 0;
    return TString(id);
}

TString ComputeComputerId() {
    std::uint8_t bytes[8];
    if (!port::net::FirstHardwareAddress(bytes)) {
        std::uint8_t guid[16];
        port::shell::NewGuid(guid);
        std::memcpy(bytes, guid, 8);
    }
    return ComputeComputerIdFrom(bytes);
}

void StartMetricsCollection() {
    TSettings::Set("computerid", ComputeComputerId());
    if ((settings_flag("dawnsight") || FetchPostSettings(false)) && TGameState::Get()) {
        // Made first: the registry owns the handler list and releases it at shutdown.
        AddGameStateHandler(std::make_unique<TDawnsightHandler>());
    }
}

}  // namespace KS50
