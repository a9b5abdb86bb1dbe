#include "game/flow/pers_io_refusals.h"

#include <deque>
#include <utility>

#include "game/model/game_log.h"

namespace {

// Never destroyed: a store that dies with the process's statics may still clear it.
std::deque<refused_save>& waiting() {
    static auto* saves = new std::deque<refused_save>;
    return *saves;
}

unsigned gReported = 0;

}  // namespace

void refused_save_report(const KS50::TString& reason, std::function<void()> retry) {
    game_log("pers", "A save was refused: %s",
             reason.IsEmpty() ? "no reason given" : reason.CStr());
    waiting().push_back({reason, std::move(retry)});
    ++gReported;
}

unsigned refused_saves_reported() {
    return gReported;
}

bool refused_save_waiting() {
    return !waiting().empty();
}

refused_save refused_save_take() {
    if (waiting().empty()) {
        return {};
    }
    refused_save front = std::move(waiting().front());
    waiting().pop_front();
    return front;
}

void refused_saves_clear() {
    waiting().clear();
}
