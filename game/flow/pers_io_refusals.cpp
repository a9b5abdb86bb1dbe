#include "game/flow/pers_io_refusals.h"

#include <deque>
#include <iterator>
#include <utility>
#include <vector>

#include "game/model/game_log.h"

namespace {

// A waiting refusal and its number among those reported.
struct numbered_refusal {
    refused_save save;
    unsigned number = 0;
};

// Never destroyed: a store that dies with the process's statics may still clear it.
std::deque<numbered_refusal>& waiting() {
    static auto* saves = new std::deque<numbered_refusal>;
    return *saves;
}

unsigned gReported = 0;
unsigned gRetried = 0;

}  // namespace

void refused_save_report(const KS50::TString& reason, std::function<void()> retry) {
    game_log("pers", "A save was refused: %s",
             reason.IsEmpty() ? "no reason given" : reason.CStr());
    // Counted as it runs, whoever runs it: a window showing stored data looks again after one.
    std::function<void()> counted = [retry = std::move(retry)] {
        ++gRetried;
        if (retry) {
            retry();
        }
    };
    waiting().push_back({{reason, std::move(counted)}, ++gReported});
}

unsigned refused_saves_retried() {
    return gRetried;
}

unsigned refused_saves_reported() {
    return gReported;
}

void refused_saves_withdraw_since(unsigned reported) {
    std::deque<numbered_refusal>& saves = waiting();
    while (!saves.empty() && saves.back().number > reported) {
        saves.pop_back();
    }
}

void refused_saves_join_since(unsigned reported) {
    std::deque<numbered_refusal>& saves = waiting();
    auto first = saves.end();
    while (first != saves.begin() && std::prev(first)->number > reported) {
        --first;
    }
    if (std::distance(first, saves.end()) < 2) {
        return;
    }
    std::vector<refused_save> joined;
    for (auto save = first; save != saves.end(); ++save) {
        joined.push_back(std::move(save->save));
    }
    const unsigned number = saves.back().number;
    saves.erase(first, saves.end());
    game_log("pers", "%d refused saves are told together", int(joined.size()));
    KS50::TString reason;
    for (const refused_save& save : joined) {
        reason = reason.IsEmpty() ? save.reason : reason;
    }
    auto retry = [joined = std::move(joined)] {
        const unsigned before = gReported;
        for (const refused_save& save : joined) {
            if (save.retry) {
                save.retry();
            }
        }
        refused_saves_join_since(before);
    };
    saves.push_back({{reason, std::move(retry)}, number});
}

bool refused_save_waiting() {
    return !waiting().empty();
}

refused_save refused_save_take() {
    if (waiting().empty()) {
        return {};
    }
    refused_save front = std::move(waiting().front().save);
    waiting().pop_front();
    return front;
}

void refused_saves_clear() {
    waiting().clear();
}
