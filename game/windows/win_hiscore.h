// The high-score window (window type "win_hiscore"): the local table of scores kept on this
// computer and the online tables of the high-score service, one per category, with the
// player's own rank. Its script lays out ten rows and the panels, headings and buttons, and
// defines `UpdateButtons`, which the window runs after every change of state. The script
// reads and drives the window through seven Lua globals: `HSGetState`, `EligibleScoreAvailable`,
// `ScoreAvailable`, `UpdateText`, `LaunchPrivacyPolicy`, `PrivacyPolicyAvailable` and
// `SubmissionDone` (qualified).
//
// Online requests run in the background: the window only starts them and polls the client
// from its 20 ms animation, so a frame never waits for the network.
//
// Missing required layout windows (the forty row windows, the two panels, the two scroll
// buttons) are logged once when the window opens and skipped from then on. The privacy-policy
// page is the setting "privacy_policy_url" (http or https); unset, nothing opens, and
// `PrivacyPolicyAvailable` tells the script so that it can leave out a button that would do
// nothing.
#pragma once

#include <array>
#include <memory>

#include "core/text/string.h"
#include "game/windows/win_base_fx.h"
#include "game/windows/win_globals.h"

namespace KS50 {
class TImage;
class TText;
}  // namespace KS50

class score_system;
class win_hiscore_globals;

class THiscore : public win_class<THiscore, win_base_fx> {
public:
    static constexpr const char* kTypeName = "win_hiscore";
    static constexpr const char* kClassName = "THiscore";
    static constexpr int kRows = 10;
    static constexpr int kPollMs = 20;
    // How much of the last online table stays on screen when scrolled to its end.
    static constexpr int kLastPageRows = 5;
    static constexpr int kNameFontCounter = 20;

    enum state_kind {
        kLocal = 0,
        kWaitCategories = 1,
        kWaitScores = 2,
        kOnline = 4,
        kFailed = 5,
    };
    enum submission_kind { kNoSubmission = 0, kQualified = 1, kNotQualified = 2 };

    THiscore();
    ~THiscore() override;

    // Polls every 20 ms from now on, finds the rows and shows the local table.
    void after_post_children_init() override;
    // The buttons of the window (their names arrive in button-press messages).
    bool OnMessage(KS50::TMessage* message) override;
    // In the two waiting states: the client's request is polled.
    bool OnTaskAnimate() override;

    // Takes the outcome of a score submission and fetches the online tables again.
    void SubmissionDone(bool qualified);
    void UpdateText();
    void UpdateButtons();
    bool EligibleScoreAvailable() const;
    bool ScoreAvailable() const;
    void LaunchPrivacyPolicy();
    bool PrivacyPolicyAvailable() const;

    int state() const { return state_; }
    int submission() const { return submission_; }
    int category() const { return category_; }
    int scroll() const { return scroll_; }
    const KS50::TString& error_text() const { return error_; }

private:
    void table_fill();
    void row_fill(int row, int index, bool local);
    void own_row_mark();
    // Lowers the name row's font size until the name fits in the row window.
    static void name_fit(KS50::TText* text);
    // Starts the request of the current category's scores: state 2.
    void scores_request();
    void categories_request();
    void show_named(const char* name, bool on) { show_child(name, on); }
    void hide_rows();
    static void show_window(KS50::TWindow* window, bool on);

    int state_ = kLocal;
    int submission_ = kNoSubmission;
    score_system* client_ = nullptr;
    KS50::TString error_;
    int category_ = 0;
    int scroll_ = 0;
    std::array<KS50::TText*, kRows> names_{};
    std::array<KS50::TText*, kRows> scores_{};
    std::array<KS50::TText*, kRows> ranks_{};
    std::array<KS50::TImage*, kRows> badges_{};
    std::unique_ptr<win_hiscore_globals> bindable_;
    window_globals globals_;
};
