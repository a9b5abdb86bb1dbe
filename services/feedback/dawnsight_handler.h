// TDawnsightHandler: the pre-release feedback handler, the metrics handler that writes each
// block as one comma-separated line of the metrics file. Beside it, the machine identifier
// stored in the setting `computerid` at every start.
#pragma once

#include <cstdint>

#include "core/text/string.h"
#include "services/metrics/metrics_game_state_handler.h"

namespace KS50 {

class TDawnsightHandler : public TMetricsGameStateHandler {
public:
    TDawnsightHandler() = default;
    // Writes the due elapsed blocks and the play time before the metrics handler's own end.
    ~TDawnsightHandler() override;

    void WriteBlock(const TStatusBlock& block, TMetricsSession& session) override;
};

// 16 characters derived from the first network adapter's hardware address, or from a new
// GUID on a machine without one (then it differs between runs).
TString ComputeComputerId();
// The application object's start-up step for metrics: stores ComputeComputerId under the
// setting `computerid` and, when the pre-release feedback mode (`dawnsight`) is on or the
// metrics upload is enabled (FetchPostSettings(false)), adds a TDawnsightHandler to the
// game-state handlers (making the game-state registry when needed).
void StartMetricsCollection();
// The identifier for eight given address bytes (b[6] and b[7] are replaced by b[3], b[4]).
TString ComputeComputerIdFrom(const std::uint8_t address[8]);

}  // namespace KS50
