#include "game/windows/win_requester.h"

#include "core/window/button.h"
#include "core/window/platform_services.h"
#include "core/window/text_control.h"

void win_req_base::title_set(const KS50::TString& text) {
    text_set_child(kTitle, text);
}

bool win_req_edit::OnKeyDown(int keyCode, int /*modifiers*/) {
    if (keyCode != kEnterKey) {
        return false;
    }
    KS50::TButton* confirm = find_child_as<KS50::TButton>(kConfirmButton);
    if (confirm == nullptr) {
        return false;
    }
    confirm->RunCommand();
    return true;
}

void debug_fatal_req::req_run() {
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        platform->PostQuit(kExitCode);
    }
}

debug_fatal_req& fatal_requester() {
    static debug_fatal_req record;
    return record;
}

req_info_setup& info_requester() {
    static req_info_setup record;
    return record;
}
