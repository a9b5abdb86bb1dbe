#include "game/flow/pers_io_refusals.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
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
unsigned gTold = 0;

std::vector<std::function<void()>>& carried() {
    static auto* writes = new std::vector<std::function<void()>>;
    return *writes;
}

}  // namespace

void refused_file_report(const KS50::TString& reason, std::function<void()> write_again) {
    std::function<void()> carry = [write_again] {
        game_log("pers", "A file's refused write waits for the next stored commit");
        carried().push_back(write_again);
    };
    refused_save_report(reason, std::move(write_again), std::move(carry));
}

void refused_saves_carry() {
    refused_saves_take_carried()();
}

std::function<void()> refused_saves_take_carried() {
    // Taken out first: a write refused again reports itself anew.
    auto writes = std::make_shared<std::vector<std::function<void()>>>(std::move(carried()));
    carried().clear();
    return [writes] {
        for (const std::function<void()>& write : *writes) {
            write();
        }
    };
}

void refused_save_report(const KS50::TString& reason, std::function<void()> retry,
                         std::function<void()> give_up, bool play_on_unsaved) {
    game_log("pers", "A save was refused: %s",
             reason.IsEmpty() ? "no reason given" : reason.CStr());
    // Counted as it runs, whoever runs it: a window showing stored data looks again after one.
    std::function<void()> counted = [retry = std::move(retry)] {
        ++gRetried;
        if (retry) {
            retry();
        }
    };
    waiting().push_back(
        {{reason, std::move(counted), std::move(give_up), play_on_unsaved}, ++gReported});
}

unsigned refused_saves_retried() {
    return gRetried;
}

unsigned refused_saves_reported() {
    return gReported;
}

unsigned refused_saves_told() {
    return gTold;
}

void refused_saves_withdraw_since(unsigned reported) {
    std::deque<numbered_refusal>& saves = waiting();
    while (!saves.empty() && saves.back().number > reported) {
        saves.pop_back();
    }
}

namespace {

// One refusal telling `joined`: its Try again runs their saves in the order they were refused
// (those refused again are joined again), and giving it up gives them all up.
refused_save joined_refusal(std::vector<refused_save> joined) {
    game_log("pers", "%d refused saves are told together", int(joined.size()));
    // Each reason once, in the order met: a full disk names itself apart in the database and
    // in a file ("database or disk is full", "No space left on device").
    KS50::TString reason;
    std::vector<KS50::TString> named;
    for (const refused_save& save : joined) {
        if (save.reason.IsEmpty() ||
            std::find(named.begin(), named.end(), save.reason) != named.end()) {
            continue;
        }
        named.push_back(save.reason);
        reason = reason.IsEmpty() ? save.reason : reason + "; " + save.reason;
    }
    const bool unsaved = std::any_of(joined.begin(), joined.end(),
                                     [](const refused_save& save) { return save.play_on_unsaved; });
    auto shared = std::make_shared<std::vector<refused_save>>(std::move(joined));
    auto retry = [shared] {
        const unsigned before = gReported;
        for (const refused_save& save : *shared) {
            if (save.retry) {
                save.retry();
            }
        }
        refused_saves_join_since(before);
    };
    auto give_up = [shared] {
        for (const refused_save& save : *shared) {
            if (save.give_up) {
                save.give_up();
            }
        }
    };
    return {reason, std::move(retry), std::move(give_up), unsaved};
}

}  // namespace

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
    saves.push_back({joined_refusal(std::move(joined)), number});
}

int refused_saves_play_on_since(unsigned reported) {
    std::deque<numbered_refusal>& saves = waiting();
    std::vector<refused_save> played_on;
    for (auto save = saves.begin(); save != saves.end();) {
        if (save->number > reported && !save->save.play_on_unsaved) {
            played_on.push_back(std::move(save->save));
            save = saves.erase(save);
        } else {
            ++save;
        }
    }
    for (const refused_save& save : played_on) {
        if (save.give_up) {
            save.give_up();
        }
    }
    return int(played_on.size());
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
    ++gTold;
    return front;
}

void refused_saves_clear() {
    waiting().clear();
    carried().clear();
}
