// A world for the high-score windows' tests: the dialog world's screen and script, the real
// profiles with the player "Ann", the game's score system (the real high-score client) started
// for the process, and a loopback HTTP server that plays the high-score service with
// documents the test describes. The client finds the server through "hiscoreserver.txt" in
// the working folder, as an installation that names its own server does.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/text/format.h"
#include "core/window/message.h"
#include "core/window/text_control.h"
#include "game/flow/score_system.h"
#include "platform/http/http_transfer.h"
#include "tests/game/flow/profile_world.h"
#include "tests/game/windows/dialog_world.h"
#include "tests/hang_bound.h"
#include "tests/platform/http/loopback_server.h"

namespace hiscore_test {

inline const char* const kModes[] = {"classic", nullptr};

// What the service answers, by the form's action.
struct service {
    std::vector<std::string> categories = {"Daily", "All time"};
    // The online table: entries named "p1" .. "pN" with scores from 10 N down; the entries
    // listed in `anonymous` carry that mark, the one at `own` (1-based) is the player's.
    int count = 3;
    std::vector<int> anonymous;
    int own = 0;
    std::string long_name;   // replaces the first entry's name when set
    int failing_status = 0;  // every request answered with this status when set
    std::string submit_reply = "<hiscore><score/></hiscore>";

    std::string tables() const {
        std::string document = "<hiscore><tables>";
        for (size_t i = 0; i < categories.size(); ++i) {
            document += KS50::Format("<table table=\"t%d\" name=\"%s\"/>", int(i) + 1,
                                     categories[i].c_str())
                            .CStr();
        }
        return document + "</tables></hiscore>";
    }
    std::string scores() const {
        std::string document = "<hiscore><scores>";
        for (int i = 1; i <= count; ++i) {
            const bool anon = std::find(anonymous.begin(), anonymous.end(), i) != anonymous.end();
            const std::string name =
                i == 1 && !long_name.empty() ? long_name : "p" + std::to_string(i);
            document +=
                KS50::Format("<score rank=\"%d\" score=\"%d\" name=\"%s\"%s%s/>", i,
                             10 * (count - i + 1), name.c_str(), anon ? " anonymous=\"true\"" : "",
                             i == own ? " account=\"true\"" : "")
                    .CStr();
        }
        return document + "</scores></hiscore>";
    }
    net_test::Reply answer(const net_test::Request& request) const {
        if (failing_status != 0) {
            return net_test::Reply{failing_status, "down"};
        }
        if (request.body.find("action=tables") != std::string::npos) {
            return net_test::Reply{200, tables()};
        }
        if (request.body.find("action=get") != std::string::npos) {
            return net_test::Reply{200, scores()};
        }
        return net_test::Reply{200, submit_reply};
    }
};

struct HiscoreWorld : dialog_test::DialogWorld {
    HiscoreWorld() {
        // Descriptions from the scratch folder; the players' files, the local scores and the
        // server's address in the world's folder, which is also the working folder.
        KS50::TFileSystemRoots roots;
        roots.working = roots.assets = assets.Path().c_str();
        roots.user = world.folder.Path().c_str();
        KS50::SetFileSystemRoots(roots);
        char cwd[4096];
        old_folder = getcwd(cwd, sizeof cwd) ? cwd : "/";
        EXPECT_EQ(chdir(world.folder.Path().c_str()), 0);
        std::ofstream(world.folder.File("hiscoreserver.txt")) << server.Url("/go/hiscore") << "\n";
        world.players->add_user("Ann");
        world.players->select_user(0);
        game_score_system_startup(kModes, nullptr);
        score()->mode_names = kModes;
        score()->select_mode(0);
    }
    ~HiscoreWorld() {
        scripted.manager.Shutdown();
        game_score_system_shutdown();
        EXPECT_TRUE(KS50::THttpTransfer::WaitForWorkers(ks50_testing::kHangMilliseconds));
        EXPECT_EQ(chdir(old_folder.c_str()), 0);
    }

    static game_score_system* score() { return game_score_system_get(); }

    // A local score of another player, the current player kept.
    void local_score(const char* player, int value) {
        score()->SetRequestField(KS50::kHiscoreFieldPlayer, player);
        score()->AddLocalScore(value, false, KS50::TString());
        score()->SetRequestField(KS50::kHiscoreFieldPlayer, profiles::current_user_name());
    }
    // Steps `poll` (a window's animation) until `done` holds, the network getting the time it
    // needs between steps, however long a loaded machine takes (an exchange that never ends
    // shows as the test's time-out).
    static bool poll_until(const std::function<void()>& poll, const std::function<bool()>& done) {
        while (!done()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            poll();
        }
        return true;
    }
    // Offers a button press (as the button sends it) to the window; the window's answer.
    static bool press(KS50::TWindow* window, const char* button) {
        KS50::TMessage message(KS50::TMessage::kButtonPress, button, nullptr);
        return window->OnMessage(&message);
    }
    std::vector<std::string> actions() {
        std::vector<std::string> found;
        for (const net_test::Request& request : server.Requests()) {
            const size_t at = request.body.find("action=");
            found.push_back(request.body.substr(at + 7, request.body.find('&', at) - at - 7));
        }
        return found;
    }
    // The text of a descendant text window, "-" when it is hidden or missing.
    static std::string shown_text(KS50::TWindow* from, const std::string& name) {
        auto* text = dynamic_cast<KS50::TText*>(from->FindChild(name.c_str(), -1));
        return text != nullptr && text->HasFlags(KS50::kWindowVisible) ? text->GetText().CStr()
                                                                       : "-";
    }

    service documents;
    std::mutex documents_lock;
    net_test::LoopbackServer server{[this](const net_test::Request& request) {
        std::lock_guard<std::mutex> lock(documents_lock);
        return documents.answer(request);
    }};
    test_flow::profile_world world;
    std::string old_folder;
};

}  // namespace hiscore_test
