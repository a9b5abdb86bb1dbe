/*
 * Drives the high-score window as a small state machine over the score system, moving between the
 * local table, two waiting states, the online table and a failure. Buttons and the script's
 * globals start a change; an online fetch asks for the categories first and the scores second, and
 * OnTaskAnimate polls the client and moves the state on when a reply is in. UpdateText then
 * rebuilds the picture from state_, submission_, category_ and scroll_, so these must be set
 * before it is called. UpdateButtons lets the script follow, and reads nothing here itself.
 */
#include "game/windows/win_hiscore.h"

#include <algorithm>

#include "core/settings/settings.h"
#include "core/settings/settings_flag.h"
#include "core/text/format.h"
#include "core/window/image_control.h"
#include "core/window/message.h"
#include "core/window/platform_services.h"
#include "core/window/text_control.h"
#include "core/window/window_manager.h"
#include "core/text/text_graphic.h"
#include "game/flow/profiles.h"
#include "game/flow/score_system.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "game/model/text_escape.h"
#include "port/shell/open_url.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "windows";

// With this flag set, the two panels, the badges, the "eligible" note and the "local" and "global"
// headings stay hidden, and "topplayers" heads the local table instead.
constexpr const char* kLocalOnly = "hiscorelocal";
constexpr const char* kNoBadges = "hiscoreanon";
constexpr const char* kPrivacyPolicy = "privacy_policy_url";

constexpr const char* kRightPanel = "rightpanel";
constexpr const char* kRightPanelSmall = "rightpanelsmall";
constexpr const char* kScrollUp = "scrollup";
constexpr const char* kScrollDown = "scrolldown";

// Hidden first by every text update, in this order.
constexpr const char* kHiddenFirst[] = {
    "eligible",
    "eligibleasterisk",
    "server",
    "error",
    "info",
    "category",
    "local",
    "global",
    "topplayers",
    "congratulations",
    "dnq",
    "yourrank",
    "yourrankglobalinfo",
    "rankvalue",
    kScrollUp,
    kScrollDown,
};

// Where the player's rank is looked up.
constexpr int kLocalUnsubmitted = 0;
constexpr int kOnlineTable = 1;
constexpr int kLocalAny = 2;

void redraw() {
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        windows->Invalidate();
    }
}

// The one test behind both PrivacyPolicyAvailable and LaunchPrivacyPolicy, so what the script is
// told agrees with what a press will do. An unset address fails before its text is looked at.
bool IsPrivacyPolicyUrl(const TString& url) {
    return !url.IsEmpty() && port::IsOpenableUrl(url.CStr());
}

}  // namespace

// The object the Lua closures are bound to. It holds a plain reference and forwards each call to
// the window, so it must not outlive it; THiscore owns it through bindable_.
class win_hiscore_globals : public KS50::TLuaBindable {
public:
    explicit win_hiscore_globals(THiscore& window) : window_(window) {}
    int get_state() { return window_.state(); }
    bool eligible() { return window_.EligibleScoreAvailable(); }
    bool available() { return window_.ScoreAvailable(); }
    void update_text() { window_.UpdateText(); }
    void privacy_policy() { window_.LaunchPrivacyPolicy(); }
    bool privacy_policy_available() { return window_.PrivacyPolicyAvailable(); }
    void submission_done(bool qualified) { window_.SubmissionDone(qualified); }

private:
    THiscore& window_;
};

// A null client_ is accepted: the window still opens, and the methods that use the score system
// test for it first.
THiscore::THiscore()
    : client_(game_score_system_get()), bindable_(std::make_unique<win_hiscore_globals>(*this)) {
    if (client_ == nullptr) {
        game_log(kChannel, "The high-score window has no score system: it shows nothing");
    }
    // bindable_ already exists here, made in the initialiser list, so the closures have something
    // to bind to. window_globals keeps only the name pointers until clear(), which is why the
    // names must be literals or live as long.
    globals_.add("HSGetState", bindable_.get(), &win_hiscore_globals::get_state);
    globals_.add("EligibleScoreAvailable", bindable_.get(), &win_hiscore_globals::eligible);
    globals_.add("ScoreAvailable", bindable_.get(), &win_hiscore_globals::available);
    globals_.add("UpdateText", bindable_.get(), &win_hiscore_globals::update_text);
    globals_.add("LaunchPrivacyPolicy", bindable_.get(), &win_hiscore_globals::privacy_policy);
    globals_.add("PrivacyPolicyAvailable", bindable_.get(),
                 &win_hiscore_globals::privacy_policy_available);
    globals_.add("SubmissionDone", bindable_.get(), &win_hiscore_globals::submission_done);
}

THiscore::~THiscore() {
    // Sets the names to nil while bindable_ is still alive. The destructor of globals_ calls
    // clear() again, but finds its list empty.
    globals_.clear();
}

void THiscore::after_post_children_init() {
    // The table holds a story's score once its end is stored. An end the disk refused, told
    // and played on, waits for the next commit: tried once more here, quietly, a disk with room
    // again puts the score the player comes to see in the table.
    if (profiles::unstored()) {
        const bool stored = profiles::commit(true);
        game_log(kChannel, "What waited unstored was tried again as the high scores opened: %s",
                 stored ? "stored" : "refused again, not told again");
    }
    // The poll period replaces the redraw period the base started.
    StartAnimation(kPollMs, 1);
    // Array indexes start at 0 and layout names at 1: index 0 holds "name1", "score1", "1" and
    // "p1_1". A window not found leaves a null in its array, which the later row code tests for.
    for (int i = 0; i < kRows; ++i) {
        const int row = i + 1;
        names_[i] = hold_child_as<KS50::TText>(KS50::Format("name%d", row));
        scores_[i] = hold_child_as<KS50::TText>(KS50::Format("score%d", row));
        ranks_[i] = hold_child_as<KS50::TText>(KS50::Format("%d", row));
        badges_[i] = hold_child_as<KS50::TImage>(KS50::Format("p1_%d", row));
        if (!names_[i] || !scores_[i] || !ranks_[i] || !badges_[i]) {
            game_log(kChannel, "High-score row %d lacks a window (name, score, rank or badge)",
                     row);
        }
    }
    for (const char* name : {kRightPanel, kRightPanelSmall, kScrollUp, kScrollDown}) {
        if (FindChild(name, -1) == nullptr) {
            game_log(kChannel, "The high-score window lacks \"%s\"", name);
        }
    }
    // Comes after the search above, because it writes through the row pointers. state_ starts as
    // kLocal, so the first picture is the local table.
    UpdateText();
    UpdateButtons();
}

// Runs a line of Lua that calls the script's own function. The script can ask for the state
// through HSGetState, so state_ has to be final before this call.
void THiscore::UpdateButtons() {
    if (KS50::TScript* script = window_globals::script()) {
        script->DoLuaString("UpdateButtons();");
    }
}

// Only whether such a score exists matters here, so no place is given for the rank or the other
// results.
bool THiscore::EligibleScoreAvailable() const {
    return client_ != nullptr &&
           client_->FindPlayerScore(kLocalUnsubmitted, nullptr, nullptr, nullptr);
}

bool THiscore::ScoreAvailable() const {
    return client_ != nullptr && client_->FindPlayerScore(kLocalAny, nullptr, nullptr, nullptr);
}

bool THiscore::PrivacyPolicyAvailable() const {
    return IsPrivacyPolicyUrl(KS50::TSettings::Get(kPrivacyPolicy, ""));
}

void THiscore::LaunchPrivacyPolicy() {
    // Read once: the address checked is the address opened.
    const TString url = KS50::TSettings::Get(kPrivacyPolicy, "");
    if (!IsPrivacyPolicyUrl(url)) {
        // An unset address is a normal setup and passes silently; only one that is filled in but
        // cannot be opened is logged.
        if (!url.IsEmpty()) {
            game_log(kChannel, "The privacy-policy address is not an http or https address");
        }
        return;
    }
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        platform->OpenUrl(url);
    }
}

// First half of an online fetch. Callers start only this one: once Poll reports it done,
// OnTaskAnimate goes on to scores_request by itself.
void THiscore::categories_request() {
    state_ = kWaitCategories;
    if (client_ != nullptr) {
        client_->RequestCategoryInformation();
    }
}

// Second half of the fetch, also used alone when the category or mode changes. It reads category_
// at the call, so the new category must be stored first.
void THiscore::scores_request() {
    state_ = kWaitScores;
    if (client_ != nullptr) {
        client_->RequestScores(category_);
    }
}

// The verdict is stored now but seen later: the UpdateText here finds a waiting state and shows
// only "server". When both requests are done and the state is kOnline, "congratulations" or "dnq"
// appears. It stays while categories are browsed, until "view" or a mode button resets it.
void THiscore::SubmissionDone(bool qualified) {
    categories_request();
    submission_ = qualified ? kQualified : kNotQualified;
    UpdateText();
    UpdateButtons();
}

// The return value does not tell whether a button did something: the category buttons and an
// accepted mode button give true, while "view", "viewlocal" and the scroll buttons act and still
// give false.
bool THiscore::OnMessage(KS50::TMessage* message) {
    if (message == nullptr || message->GetKind() != KS50::TMessage::kButtonPress) {
        return false;
    }
    const TString& button = message->GetName();
    const bool left = button == "gamemodeleft";
    if (left || button == "gamemoderight") {
        // The mode buttons work only while a table is on screen, so they cannot start a second
        // scores request while a reply is awaited.
        if (state_ != kLocal && state_ != kOnline) {
            return false;
        }
        // The game has one mode: both directions select it again.
        int mode = client_ != nullptr ? client_->mode_get() : 0;
        mode = left ? std::max(mode - 1, 0) : (mode + 1 >= 1 ? 0 : mode + 1);
        if (client_ != nullptr) {
            client_->select_mode(mode);
        }
        if (state_ == kOnline) {
            scores_request();
        }
        submission_ = kNoSubmission;
        UpdateText();
        UpdateButtons();
        return true;
    }
    if (button == "categoryleft" || button == "categoryright") {
        const int count = client_ != nullptr ? client_->GetTableCount() : 0;
        if (button == "categoryleft") {
            // The categories wrap round: with 3 tables, left from 0 gives 2 and right from 2 gives
            // 0.
            category_ = category_ - 1 < 0 ? count - 1 : category_ - 1;
        } else {
            category_ = category_ + 1 >= count ? 0 : category_ + 1;
        }
        scores_request();
        UpdateText();
        UpdateButtons();
        return true;
    }
    if (button == "view") {
        submission_ = kNoSubmission;
        categories_request();
        UpdateText();
        UpdateButtons();
    } else if (button == "viewlocal") {
        state_ = kLocal;
        UpdateText();
        UpdateButtons();
    } else if (button == kScrollUp || button == kScrollDown) {
        // Moves by a whole page of ten without checking the limits; table_fill, reached through
        // UpdateText, brings scroll_ back into range before any row is read.
        scroll_ += button == kScrollUp ? -kRows : kRows;
        UpdateText();
    }
    return false;
}

bool THiscore::OnTaskAnimate() {
    // Nothing is pending outside the two waiting states. The base is not called, so this window
    // asks for a redraw itself, and only when a reply changes the picture.
    if ((state_ != kWaitCategories && state_ != kWaitScores) || client_ == nullptr) {
        return true;
    }
    TString error;
    const int result = client_->Poll(&error, nullptr);
    if (result == KS50::kHiscoreFailed) {
        // Stored before UpdateText, which puts error_ on screen in the failed state.
        error_ = error;
        state_ = kFailed;
        UpdateText();
        UpdateButtons();
        redraw();
    } else if (result == KS50::kHiscoreDone && state_ == kWaitCategories) {
        // Both waiting states show the same "server" text, so this step needs no UpdateText and no
        // redraw.
        scores_request();
    } else if (result == KS50::kHiscoreDone) {
        state_ = kOnline;
        UpdateText();
        UpdateButtons();
        redraw();
    }
    return true;
}

// Changes only the visible bit and keeps the other flags. Null is accepted because a row may lack
// one of its windows.
void THiscore::show_window(KS50::TWindow* window, bool on) {
    if (window != nullptr) {
        const std::uint32_t flags = window->GetFlags();
        window->SetFlags(on ? flags | KS50::kWindowVisible : flags & ~KS50::kWindowVisible);
    }
}

void THiscore::hide_rows() {
    for (int i = 0; i < kRows; ++i) {
        show_window(names_[i], false);
        show_window(scores_[i], false);
        show_window(ranks_[i], false);
        show_window(badges_[i], false);
    }
}

// Hides the rows and the listed children first, so each branch below only has to turn on what its
// state needs and nothing is left over from the state before.
void THiscore::UpdateText() {
    hide_rows();
    for (const char* name : kHiddenFirst) {
        show_named(name, false);
    }
    const bool local_only = KS50::settings_flag(kLocalOnly);
    show_named(kRightPanel, !local_only && state_ == kLocal);
    show_named(kRightPanelSmall, !local_only && state_ != kLocal);
    // Must run before own_row_mark: it settles scroll_, which that method reads, and writes the
    // plain rank texts, one of which that method replaces.
    if (state_ == kLocal || state_ == kOnline) {
        table_fill();
    }
    if (state_ == kLocal) {
        if (EligibleScoreAvailable()) {
            show_named("eligible", true);
            show_named("eligibleasterisk", true);
            if (!local_only) {
                own_row_mark();
            }
        }
        show_named("info", true);
    } else if (state_ == kOnline) {
        show_named("category", true);
        TString name;
        if (client_ != nullptr && client_->GetTableName(category_, &name)) {
            text_set_child("category", text_escape_markup(name));
        }
        // The general rank note is the default. It gives way to a submission verdict, to the
        // player's rank, or to both, which can show together.
        show_named("yourrankglobalinfo", true);
        int rank = 0;
        const bool ranked =
            client_ != nullptr && client_->FindPlayerScore(kOnlineTable, nullptr, &rank, nullptr);
        if (submission_ != kNoSubmission) {
            show_named(submission_ == kQualified ? "congratulations" : "dnq", true);
            show_named("yourrankglobalinfo", false);
        }
        if (ranked) {
            show_named("yourrank", true);
            text_set_child("yourrank", game_string("yourrank", KS50::Format("%d", rank)));
            show_named("yourrankglobalinfo", false);
        }
    } else if (state_ == kWaitCategories || state_ == kWaitScores) {
        show_named("server", true);
    } else if (state_ == kFailed) {
        show_named("error", true);
        text_set_child("error", error_);
    }
    // Comes last because it takes back what the local branch may just have shown.
    if (local_only) {
        show_named("info", false);
        show_named("eligible", false);
        show_named("eligibleasterisk", false);
    }
}

// Called only for the local and online tables. Without a client the count is 0, so no row is
// filled and row_fill may use client_ without a test.
void THiscore::table_fill() {
    const bool local_only = KS50::settings_flag(kLocalOnly);
    const bool local = state_ == kLocal;
    const int count = client_ != nullptr ? client_->GetScoreCount(local) : 0;
    if (local) {
        show_named("local", !local_only);
        show_named("topplayers", local_only);
        show_named(kScrollUp, false);
        show_named(kScrollDown, false);
        scroll_ = 0;
    } else {
        show_named("global", !local_only);
        // Keeps the last five entries on screen at the end. With 23 entries, scrolling down goes
        // 0, 10, then 20, which is cut to 18, so entries 18 to 22 show and the down button goes
        // away.
        if (scroll_ > count - kLastPageRows) {
            scroll_ = count - kLastPageRows;
        }
        // Catches scrolling up past the top, such as 8 - 10 = -2, and short tables: with 3 entries
        // the limit above is itself -2.
        if (scroll_ < 0) {
            scroll_ = 0;
        }
        show_named(kScrollUp, scroll_ > 0);
        show_named(kScrollDown, scroll_ + kRows < count);
    }
    // Rows past the end of the table are not touched and stay hidden from hide_rows.
    for (int i = 0; i < kRows && scroll_ + i < count; ++i) {
        row_fill(i, scroll_ + i, local);
    }
}

// The note says the marked score can be sent: the player's own unsent score is the one marked,
// with the note's asterisk before its rank.
void THiscore::own_row_mark() {
    int own = 0;
    if (client_ == nullptr ||
        !client_->FindPlayerScore(kLocalUnsubmitted, nullptr, &own, nullptr)) {
        return;
    }
    // Finds the row by comparing ranks, not indexes. If the player's score is not among the ten
    // rows shown, no row is marked.
    for (int row = 0; row < kRows; ++row) {
        int rank = 0;
        if (ranks_[row] != nullptr &&
            client_->GetScoreEntry(true, scroll_ + row, &rank, nullptr, nullptr, nullptr,
                                   nullptr) &&
            rank == own) {
            ranks_[row]->SetText(game_string("hiscore_asterisk") + KS50::Format("%d.", rank));
            return;
        }
    }
}

void THiscore::row_fill(int row, int index, bool local) {
    int rank = 0;
    int score = 0;
    bool anonymous = true;
    TString name;
    // An entry the client cannot give leaves its row hidden.
    if (!client_->GetScoreEntry(local, index, &rank, &name, &anonymous, &score, nullptr)) {
        return;
    }
    if (KS50::TText* text = names_[row]) {
        show_window(text, true);
        // Names come from players and the server: shown as they are, never read as markup.
        text->SetText(text_escape_markup(name));
        // Must follow SetText, since it measures the text now in the window.
        name_fit(text);
    }
    if (KS50::TText* text = scores_[row]) {
        text->SetText(KS50::Format("%d", score));
        show_window(text, true);
    }
    if (KS50::TText* text = ranks_[row]) {
        show_window(text, true);
        text->SetText(KS50::Format("%d.", rank));
    }
    const bool badges = !KS50::settings_flag(kLocalOnly) && !KS50::settings_flag(kNoBadges);
    show_window(badges_[row], !anonymous && badges);
}

void THiscore::name_fit(KS50::TText* text) {
    KS50::TTextGraphic* graphic = text->GetGraphic();
    if (graphic == nullptr) {
        return;
    }
    // The right edge must stay below the width, while the bottom may equal the height; a text
    // reaching above the window does not fit either.
    const auto fits = [text, graphic] {
        const KS50::TRect bounds = graphic->GetExtents(1.0f);
        return bounds.right < text->GetWidth() && bounds.top >= 0 &&
               bounds.bottom <= text->GetHeight();
    };
    // The first test measures the name at the size it already has. Only if that fails is size 19
    // set, then 18 and so on; at size 1 the loop ends whether the name fits or not.
    for (int size = kNameFontCounter; !fits() && size > 1;) {
        --size;
        graphic->SetFontSize(size);
    }
}
