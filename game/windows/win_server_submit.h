// The score submission window (window type "win_server_submit"): sends the player's local
// score, or only the medals earned, to the online high-score service, under an anonymous name
// or under an account. Its script holds the edits "nameedit" and "accountedit", the button
// "submittoserver" (shown only while a name or an account is entered) and, optionally, the
// connecting text "submitconnect", the error text "submiterror" and its confirming button
// "submiterrorok"; it defines `SwitchModes` (on), which the window runs when the submission
// starts.
//
// Lua globals while the window lives:
// - `SubmitToServer` (name, account, password, remember, medals only) starts the submission
//   and polls the client every 20 ms. When the service has answered, `gReturnValue` is
//   'qualified' or 'success' and the modal window holding this window closes; a failure shows
//   the error and stops polling.
// - `GetLuaServerSubmitSetupVars` (medals mode) sets the script's starting values
//   `gNameEdit`, `gAccountEdit`, `gPassEdit`, `gRemember`, `gMedalsMode` and `gEligibleScore`.
//
// A remembered password never enters Lua or the log: `gPassEdit` stays empty, and a
// submission under the remembered account with "remember" on and an empty password sends the
// remembered one. Missing required children are logged when the window opens and skipped.
#pragma once

#include <memory>

#include "core/text/string.h"
#include "core/window/window.h"
#include "game/windows/win_base.h"
#include "game/windows/win_globals.h"

class score_system;
class win_server_submit_globals;

class TServerSubmit : public win_class<TServerSubmit, KS50::TWindow> {
public:
    static constexpr const char* kTypeName = "win_server_submit";
    static constexpr const char* kClassName = "TServerSubmit";
    static constexpr int kPollMs = 20;
    // The profile key of the last anonymous name.
    static constexpr const char* kAnonName = "_anonusername";

    TServerSubmit();
    ~TServerSubmit() override;

    // Logs the required children that are missing.
    void PostChildrenInit(KS50::TWindowStyle& style) override;
    // Text changes in the two edits show or hide the submit button.
    bool OnMessage(KS50::TMessage* message) override;
    // Polls the submission; false (stop) once it has ended.
    bool OnTaskAnimate() override;

    void SubmitToServer(const KS50::TString& name, const KS50::TString& account,
                        const KS50::TString& password, bool remember, bool medals_only);
    void SwitchModes(bool on);
    // The starting values as Lua source, each text a quoted Lua string literal.
    KS50::TString GetLuaServerSubmitSetupVars(bool medals_mode) const;
    // The same values set as the script's globals.
    void setup_vars_set(bool medals_mode) const;

private:
    struct setup_vars {
        KS50::TString name;
        KS50::TString account;
        bool remember = false;
        int eligible_score = 0;
    };
    setup_vars setup_vars_get() const;
    void failure_show(const KS50::TString& error);

    score_system* client_ = nullptr;
    // The client refused to start the submission: the next poll reports it.
    bool refused_ = false;
    std::unique_ptr<win_server_submit_globals> bindable_;
    window_globals globals_;
};
