/*
 * Shows one numbered help page at a time and lets the script turn the pages. Init reads the page
 * count, then after_post_children_init shows page 0; from there the Lua globals go through
 * page_turn, which limits the number, to page_show, which swaps the child windows.
 */
#include "game/windows/win_instructions.h"

#include <algorithm>

#include "core/text/format.h"
#include "core/window/window_style.h"
#include "core/script/script_number.h"
#include "services/game_state/game_state.h"

namespace {

constexpr const char* kNextPage = "next_page";
constexpr const char* kPreviousPage = "previous_page";
constexpr const char* kNumPages = "num_pages";

}  // namespace

class win_instructions_globals : public KS50::TLuaBindable {
public:
    explicit win_instructions_globals(win_instructions& window) : window_(window) {}
    void next_page() { window_.next_page(); }
    void previous_page() { window_.previous_page(); }

private:
    win_instructions& window_;
};

win_instructions::win_instructions()
    : bindable_(std::make_unique<win_instructions_globals>(*this)) {
    if (KS50::TGameState* state = KS50::TGameState::Get()) {
        // A "++" key counts the stored value up by one; the value given is ignored.
        state->SetIntValue(kVisitsMetric, 0);
    }
    globals_.add(kNextPage, bindable_.get(), &win_instructions_globals::next_page);
    globals_.add(kPreviousPage, bindable_.get(), &win_instructions_globals::previous_page);
}

win_instructions::~win_instructions() {
    globals_.clear();
}

void win_instructions::Init(KS50::TWindowStyle& style) {
    win_base_fx::Init(style);
    // A style without "num_pages" gives 0 pages. Page turns and hiding both depend on this count.
    page_count_ = KS50::ScriptInt(style.GetNumber(kNumPages, 0), 0, kMaxPages, 0, kNumPages);
}

void win_instructions::after_post_children_init() {
    current_page_ = 0;
    page_show(current_page_);
}

bool win_instructions::OnTaskAnimate() {
    win_base_fx::OnTaskAnimate();
    return true;
}

void win_instructions::next_page() {
    page_turn(current_page_ + 1);
}

void win_instructions::previous_page() {
    page_turn(current_page_ - 1);
}

void win_instructions::page_turn(int to) {
    // With 3 pages, a turn to 3 stays on 2 and a turn to -1 stays on 0. The inner max matters with
    // no pages: std::clamp needs an upper limit not below the lower one.
    current_page_ = std::clamp(to, 0, std::max(page_count_ - 1, 0));
    page_show(current_page_);
}

void win_instructions::page_show(int n) {
    for (int i = 0; i < page_count_; ++i) {
        show_child(KS50::Format(kPageName, i), false);
    }
    show_child(KS50::Format(kPageName, n), true);
}
