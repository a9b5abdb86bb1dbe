// The game's small modal dialogs: a title, a body text, buttons and, for the edit requester,
// a text field. Everything visible comes from the window script ("win_requester",
// "win_req_edit"); the classes add a title setter and, for the edit requester, Enter pressing
// its "button1".
//
// Beside the windows, the requester set-up records: a title, button labels, a body and the
// action confirming runs. The process keeps two, the fatal-error record (its action ends the
// main loop with code 1) and the information record (its action does nothing).
#pragma once

#include <vector>

#include "core/text/string.h"
#include "game/windows/win_base_fx.h"

// The base of the requester windows: no class id of its own (it answers as `win_base_fx`) and
// never registered as a type.
class win_req_base : public win_base_fx {
public:
    static constexpr const char* kTitle = "requester_title";

    // The game draws its pointer in the game window beneath, which hears nothing of the mouse
    // while a requester is open: the requester hides that pointer and shows the system's, and
    // the game's comes back when it closes.
    ~win_req_base() override;
    void after_post_children_init() override;

    // The text of the descendant "requester_title" when it is a text window; else nothing.
    virtual void title_set(const KS50::TString& text);

private:
    // Whether this requester hid a pointer, and so brings it back.
    bool took_pointer_ = false;
};

class win_requester : public win_class<win_requester, win_req_base> {
public:
    static constexpr const char* kTypeName = "win_requester";
    static constexpr const char* kClassName = "win_requester";
};

class win_req_edit : public win_class<win_req_edit, win_req_base> {
public:
    static constexpr const char* kTypeName = "win_req_edit";
    static constexpr const char* kClassName = "win_req_edit";
    static constexpr const char* kConfirmButton = "button1";
    static constexpr const char* kCancelButton = "button2";
    static constexpr int kEnterKey = 13;
    static constexpr KS50::TCodePoint kEscapeChar = 27;

    static constexpr const char* kReason = "requester_reason";

    // Enter runs "button1"'s command as a press would, without its sound and without
    // switching it: true. Every other key, and Enter without such a button, is not taken.
    // Keys are not passed on to the shared key state.
    bool OnKeyDown(int keyCode, int modifiers) override;
    // Escape runs "button2"'s command, as Cancel's press would: true (the text field takes
    // the Escape key itself, so only its character comes this far). Without such a button it
    // is not taken.
    // Any other character that reaches the requester is one its focused text field refused:
    // the field is full, or its font cannot draw the character. The descendant
    // "requester_reason" says which, so that nothing typed is dropped without a word. Other
    // control characters, and characters typed outside a field of this requester, are not
    // taken.
    bool OnChar(const KS50::TString& text) override;

private:
    // Runs the command of the button of that name in the requester; false without one.
    bool button_run(const char* button_name);
};

// A requester set-up record: what a requester shows and what confirming it does.
class req_setup_base {
public:
    virtual ~req_setup_base() = default;
    virtual void req_run() = 0;

    KS50::TString title;
    std::vector<KS50::TString> buttons;
};

class req_setup : public req_setup_base {
public:
    KS50::TString body;
};

// Confirming ends the main loop with exit code 1.
class debug_fatal_req : public req_setup {
public:
    static constexpr int kExitCode = 1;
    void req_run() override;
};

class req_info_setup : public req_setup {
public:
    void req_run() override {}
};

// The process's two records, made on first use (start-up touches them in order).
debug_fatal_req& fatal_requester();
req_info_setup& info_requester();
