// A game-state handler for tests: records every value offered to it as "name=value" and takes
// none, so later handlers still see them.
#pragma once

#include <string>
#include <vector>

#include "services/game_state/game_state_handler.h"

namespace KS50 {
namespace test {

class TRecordingHandler : public TGameStateHandler {
public:
    explicit TRecordingHandler(std::vector<std::string>* log) : log_(log) {}
    bool OnStateChange(const TString& name, const TString& value) override {
        log_->push_back(std::string(name.CStr()) + "=" + value.CStr());
        return false;
    }

private:
    std::vector<std::string>* log_;
};

}  // namespace test
}  // namespace KS50
