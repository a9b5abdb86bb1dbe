/*
 * Runs the form that sends a score or medals to the high-score service and waits for the reply.
 * The script calls in through a small bindable object. A submission first records whether the
 * client took the request, then switches the form's mode and starts a timer. Each tick reports a
 * refusal, shows an error, waits on, or stores the result for the script and closes the enclosing
 * modal window. The form's starting values come from the profile and the client, and can be had as
 * Lua source or set directly as globals.
 */
#include "game/windows/win_server_submit.h"

#include <lua.hpp>

#include "core/script/script.h"
#include "core/text/format.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/text_control.h"
#include "core/window/text_edit.h"
#include "core/window/window_manager.h"
#include "game/flow/profiles.h"
#include "game/flow/score_system.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "game/model/lua_text.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "windows";

constexpr const char* kNameEdit = "nameedit";
constexpr const char* kAccountEdit = "accountedit";
constexpr const char* kSubmit = "submittoserver";
constexpr const char* kConnect = "submitconnect";
constexpr const char* kError = "submiterror";
constexpr const char* kErrorOk = "submiterrorok";
// The error shown when the client had nothing to send (no local score, no medals) or refused
// the name.
constexpr const char* kRefusedLabel = "submit_refused";

// Only the medals, or everything the player has.
constexpr int kMedalsOnly = KS50::kHiscoreSubmitMedals;
// Passed as the `what` argument of Submit when the medals flag is off.
constexpr int kEverything = -1;
// The player's local score, submitted or not.
constexpr int kLocalAny = 2;

// The text as a Lua string literal in single quotes: a quote inside stays inside.
TString single_quoted(const TString& text) {
    // Only the first and last bytes are replaced, so the quoted text must already carry its two
    // delimiters; front() and back() on an empty string would be undefined.
    std::string quoted = lua_quoted(text).CStr();
    quoted.front() = '\'';
    quoted.back() = '\'';
    return TString(quoted.data(), static_cast<int>(quoted.size()));
}

// Changes one flag and keeps the rest: flags 5 with flag 4 off become 1, and with it on stay 5. A
// null window is skipped, so callers can pass a FindChild result directly.
void set_flag(KS50::TWindow* window, std::uint32_t flag, bool on) {
    if (window != nullptr) {
        window->SetFlags(on ? window->GetFlags() | flag : window->GetFlags() & ~flag);
    }
}

// The length is passed explicitly, so a zero byte inside the text does not cut the Lua string
// short.
void push_text(lua_State* state, const TString& text) {
    lua_pushlstring(state, text.CStr(), static_cast<size_t>(text.ByteLength()));
}

}  // namespace

// Carries the script's calls to the window. It holds a plain reference, so it must not outlive the
// window that owns it.
class win_server_submit_globals : public KS50::TLuaBindable {
public:
    explicit win_server_submit_globals(TServerSubmit& window) : window_(window) {}
    void submit(TString name, TString account, TString password, bool remember, bool medals) {
        window_.SubmitToServer(name, account, password, remember, medals);
    }
    // Bound in Lua as `GetLuaServerSubmitSetupVars`, yet it returns nothing to the script: the
    // values arrive as globals. The window's method of that name, which builds source text, is not
    // what the script calls.
    void setup(bool medals) { window_.setup_vars_set(medals); }

private:
    TServerSubmit& window_;
};

// A null client is allowed: the form still opens, and the methods that use the client allow for
// its absence.
TServerSubmit::TServerSubmit()
    : client_(game_score_system_get()),
      bindable_(std::make_unique<win_server_submit_globals>(*this)) {
    if (client_ == nullptr) {
        game_log(kChannel, "The submission window has no score system: it submits nothing");
    }
    globals_.add("SubmitToServer", bindable_.get(), &win_server_submit_globals::submit);
    globals_.add("GetLuaServerSubmitSetupVars", bindable_.get(), &win_server_submit_globals::setup);
}

TServerSubmit::~TServerSubmit() {
    // The globals were given a raw pointer to `bindable_`, so they are cleared while that object
    // still exists.
    globals_.clear();
}

// This only logs. Later code looks the children up again by name and skips those that are null, so
// an incomplete layout still opens.
void TServerSubmit::PostChildrenInit(KS50::TWindowStyle& style) {
    KS50::TWindow::PostChildrenInit(style);
    if (win_base::find_child_as<KS50::TTextEdit>(this, kNameEdit) == nullptr ||
        win_base::find_child_as<KS50::TTextEdit>(this, kAccountEdit) == nullptr) {
        game_log(kChannel, "The submission window lacks its text edit \"%s\" or \"%s\"", kNameEdit,
                 kAccountEdit);
    }
    if (FindChild(kSubmit, -1) == nullptr) {
        game_log(kChannel, "The submission window lacks its button \"%s\"", kSubmit);
    }
}

bool TServerSubmit::OnMessage(KS50::TMessage* message) {
    if (message == nullptr || message->GetKind() != KS50::TMessage::kTextEditChanged) {
        return false;
    }
    auto* name = win_base::find_child_as<KS50::TTextEdit>(this, kNameEdit);
    auto* account = win_base::find_child_as<KS50::TTextEdit>(this, kAccountEdit);
    // Both edits are read again whichever one changed, and a missing edit counts as empty.
    // Deleting the last letter of the name hides the button only if the account is empty too.
    const bool entered = (name != nullptr && name->GetText().IsNotEmpty()) ||
                         (account != nullptr && account->GetText().IsNotEmpty());
    if (KS50::TWindow* submit = FindChild(kSubmit, -1)) {
        set_flag(submit, KS50::kWindowVisible, entered);
        if (!entered) {
            // A hidden button drops its hover look.
            submit->OnMouseLeave();
        }
    }
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        windows->Invalidate();
    }
    return true;
}

// A non-empty account wins over the name, which is then neither sent nor stored. Any refusal is
// kept in `refused_` for the first tick to report, so the form switches mode in either case.
void TServerSubmit::SubmitToServer(const TString& name, const TString& account,
                                   const TString& password, bool remember, bool medals_only) {
    const int what = medals_only ? kMedalsOnly : kEverything;
    // Set afresh for each submission, so an earlier refusal does not carry over. A null client
    // counts as refused, which keeps the poll from dereferencing it.
    refused_ = client_ == nullptr;
    if (client_ != nullptr && account.IsNotEmpty()) {
        TString sent = password;
        TString remembered_name;
        TString remembered_password;
        // The script never sees the remembered password: an empty one under the remembered
        // account means "the one remembered".
        if (sent.IsEmpty() && remember &&
            client_->GetUserCredentials(&remembered_name, &remembered_password) &&
            remembered_name == account) {
            sent = remembered_password;
        }
        refused_ = !client_->Submit(account, sent, remember, what);
    } else if (client_ != nullptr) {
        // Stored before the request is made, so the form offers this name again even after a
        // refusal.
        profiles::set_user_str(kAnonName, name);
        refused_ = !client_->Submit(name, TString(), false, what);
    }
    SwitchModes(true);
    StartAnimation(kPollMs, 1);
}

void TServerSubmit::SwitchModes(bool on) {
    if (KS50::TScript* script = window_globals::script()) {
        script->DoLuaString(KS50::Format("SwitchModes(%s)", on ? "true" : "false"));
    }
}

// Each child is handled on its own: without an error text, the connecting text is still hidden and
// the confirming button still shown.
void TServerSubmit::failure_show(const TString& error) {
    if (auto* text = win_base::find_child_as<KS50::TText>(this, kError)) {
        set_flag(text, KS50::kWindowVisible, true);
        text->SetText(error);
    }
    set_flag(FindChild(kConnect, -1), KS50::kWindowVisible, false);
    set_flag(FindChild(kErrorOk, -1), KS50::kWindowVisible, true);
}

// Returns true only while the request is running. A refusal, a failure and an answer each end the
// polling.
bool TServerSubmit::OnTaskAnimate() {
    // Without a request of its own, a poll would read the reply of an earlier one.
    if (refused_) {
        failure_show(game_string(kRefusedLabel));
        return false;
    }
    TString error;
    bool qualified = false;
    const int result = client_->Poll(&error, &qualified);
    if (result == KS50::kHiscoreFailed) {
        failure_show(error);
        return false;
    }
    if (result == KS50::kHiscoreRunning) {
        return true;
    }
    if (KS50::TScript* script = window_globals::script()) {
        // Set before the modal window is popped, so the value is already there when the window
        // goes.
        script->DoLuaString(qualified ? "gReturnValue='qualified'" : "gReturnValue='success'");
    }
    KS50::TModalWindow* modal = GetModalParent();
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    // Without an enclosing modal window nothing is closed, but the result is stored and polling
    // stops all the same.
    if (modal != nullptr && windows != nullptr) {
        windows->PopModalWindow(modal->GetIdString());
    }
    return false;
}

TServerSubmit::setup_vars TServerSubmit::setup_vars_get() const {
    setup_vars vars;
    vars.name = profiles::get_user_str(kAnonName, TString());
    // Before a first submission the form offers the player's own name.
    if (vars.name.IsEmpty()) {
        vars.name = profiles::current_user_name();
    }
    if (client_ != nullptr) {
        // Null is passed for the password, so it is not fetched for the form. Without a client,
        // "remember" stays false and the score 0.
        vars.remember = client_->GetUserCredentials(&vars.account, nullptr);
        client_->FindPlayerScore(kLocalAny, &vars.eligible_score, nullptr, nullptr);
    }
    return vars;
}

TString TServerSubmit::GetLuaServerSubmitSetupVars(bool medals_mode) const {
    const setup_vars vars = setup_vars_get();
    // For the name Ann, no account, nothing remembered, all scores and a score of 1200, this gives
    // gNameEdit='Ann'; gAccountEdit=''; gPassEdit=''; gRemember=false;
    // gMedalsMode=false;gEligibleScore=1200.
    return KS50::Format(
        "gNameEdit=%s; gAccountEdit=%s; gPassEdit=''; gRemember=%s; "
        "gMedalsMode=%s;gEligibleScore=%d",
        single_quoted(vars.name), single_quoted(vars.account), vars.remember ? "true" : "false",
        medals_mode ? "true" : "false", vars.eligible_score);
}

// The texts go in as Lua values, not source, so they need no quoting. Each push belongs to the
// SetGlobalRaw right after it; keep the pairs together.
void TServerSubmit::setup_vars_set(bool medals_mode) const {
    KS50::TScript* script = window_globals::script();
    if (script == nullptr) {
        return;
    }
    const setup_vars vars = setup_vars_get();
    lua_State* state = script->GetState();
    push_text(state, vars.name);
    KS50::SetGlobalRaw(state, "gNameEdit");
    push_text(state, vars.account);
    KS50::SetGlobalRaw(state, "gAccountEdit");
    lua_pushliteral(state, "");
    KS50::SetGlobalRaw(state, "gPassEdit");
    lua_pushboolean(state, vars.remember);
    KS50::SetGlobalRaw(state, "gRemember");
    lua_pushboolean(state, medals_mode);
    KS50::SetGlobalRaw(state, "gMedalsMode");
    lua_pushinteger(state, vars.eligible_score);
    KS50::SetGlobalRaw(state, "gEligibleScore");
}
