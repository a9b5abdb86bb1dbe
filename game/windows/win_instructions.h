// The help screen (window type "win_instructions"): its script gives one child window per
// page, named "page_0", "page_1", ..., and the style's "num_pages"; buttons call the Lua
// globals `next_page` and `previous_page`. Exactly one page shows at a time. Each help screen
// opened counts one visit in the play metric "HelpScreenVisits", whatever pages are read.
//
// Turning past either end stays on the end page: a page number without a child would hide
// every page and leave the player a blank screen.
#pragma once

#include <memory>

#include "game/windows/win_base_fx.h"
#include "game/windows/win_globals.h"

class win_instructions_globals;

class win_instructions : public win_class<win_instructions, win_base_fx> {
public:
    static constexpr const char* kTypeName = "win_instructions";
    static constexpr const char* kClassName = "win_instructions";
    static constexpr const char* kPageName = "page_%d";
    // Pages a window description may count: each page turn walks them all.
    static constexpr int kMaxPages = 1000;
    static constexpr const char* kVisitsMetric = "++HelpScreenVisits";

    // Counts the visit and registers the two globals.
    win_instructions();
    ~win_instructions() override;

    // The base's, then the page count from "num_pages".
    void Init(KS50::TWindowStyle& style) override;
    // Shows the first page.
    void after_post_children_init() override;
    // The base's redraw request; always true.
    bool OnTaskAnimate() override;

    void next_page();
    void previous_page();
    // Hides every page, then shows page n.
    void page_show(int n);

    int current_page() const { return current_page_; }
    int page_count() const { return page_count_; }

private:
    // Keeps the page number on a page that exists (0 with no pages).
    void page_turn(int to);

    int current_page_ = 0;
    int page_count_ = 0;
    std::unique_ptr<win_instructions_globals> bindable_;
    window_globals globals_;
};
