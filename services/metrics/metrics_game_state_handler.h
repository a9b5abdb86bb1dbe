// TMetricsGameStateHandler: turns game-state value changes into lines of the metrics file.
// Values themselves carry a small block language: "begin-status", "begin-session" or
// "begin-elapsed-N" open a block, "add-state", "add-timer" and "add-value" add columns, and a
// name beginning with "end-" closes it. Status blocks are written at once, session blocks at
// shutdown, elapsed blocks once the total play time reaches N minutes.
#pragma once

#include <map>
#include <memory>

#include "services/game_state/game_state_handler.h"
#include "services/metrics/metrics_session.h"

namespace KS50 {

class TMetricsGameStateHandler : public TGameStateHandler {
public:
    TMetricsGameStateHandler();
    ~TMetricsGameStateHandler() override;

    bool OnStateChange(const TString& name, const TString& value) override;
    TString FilterState(const TString& name, const TString& value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPause() override;
    void Shutdown() override;
    // Writes one block as a line of the metrics file.
    virtual void WriteBlock(const TStatusBlock& block, TMetricsSession& session) = 0;

    TMetricsSession& GetSession() { return *session_; }

protected:
    // Writes every elapsed block whose minute mark the total play time has reached.
    void CheckTimers();

private:
    enum TParseState { kOutside = 0, kSession = 1, kStatus = 2, kElapsed = 3, kSkipping = 4 };

    bool OpenBlock(const TString& name, const TString& value);
    void ProcessBlock(const TString& name, const TString& value);

    std::unique_ptr<TMetricsSession> session_;
    int parseState_ = kOutside;
    bool timersEnabled_ = false;
    TStatusBlock* currentBlock_ = nullptr;
    std::unique_ptr<TStatusBlock> statusBlock_;  // an open status block, until written
    std::map<TString, std::unique_ptr<TStatusBlock>> sessionBlocks_;
    std::map<int, std::unique_ptr<TStatusBlock>> elapsedBlocks_;
    TStatusBlock skipBlock_;
};

}  // namespace KS50
