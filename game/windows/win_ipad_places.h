// The places application of the diary device (window type "win_ipad_places"): a picture book
// of the places the player has visited, one page per place in the order of the first visit,
// opened on the page of the place visited last. Each page is a backdrop, the place's picture
// (from the global table "places": element 1 is the file inside "windows/ipad/places/"), a
// title and a text from the string table ("ipad_places_title_" / "ipad_places_text_" and the
// place's name) over two decorative pictures; its settings are the table "places_app" of
// "ipad". `ipad_places_next` and `ipad_places_prev` turn the pages: the new page slides in
// over "slide_time" seconds while the old one slides out, "slide_dx" pixels away.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/countdown.h"
#include "game/model/ent_text.h"
#include "game/model/ent_texture_somnar.h"
#include "game/windows/win_globals.h"
#include "game/windows/win_ipad_app.h"

// Which page shows and where the two page sets stand, apart from what the pages hold. Two
// sets exist so that a turn can slide the old page out while the new one comes in: a turn
// loads the new page into the set that is not current and makes it current.
class places_pager {
public:
    static constexpr int kNoPage = -1;

    // The page the app opens on: the first place equal to the one visited last, else the last
    // place; `kNoPage` without places.
    static int start_page(const std::vector<KS50::TString>& visited, const KS50::TString& last);

    // The page in set 1, standing still. False, with nothing changed, outside 0 .. count - 1.
    bool show(int index, int count);
    // Starts a slide to the following (preceding) page in the other set, which becomes
    // current. False, with nothing changed, at the last (first) page or while a slide runs:
    // the pages of the running slide are already loaded.
    bool next(int count);
    bool prev();
    // Runs the slide down; true on the frame it ends.
    bool tick(float seconds);

    bool sliding() const { return slide.running(); }
    int other_set() const { return current_set == 1 ? 2 : 1; }
    // The horizontal offset of a set now: 0 while nothing slides (only the current set shows
    // then); during a forward turn the new page enters from the right and the old one leaves
    // to the left, during a backward turn the other way round.
    float offset(int set) const;

    int page = 0;
    // 1 (the A members) or 2 (the B members): the set that holds the shown page.
    int current_set = 1;
    // 0 none, 1 forward, 2 backward.
    int direction = 0;
    int slide_dx = 0;
    countdown slide;

private:
    bool turn(int to, int turn_direction);
};

class win_ipad_places_globals;

class win_ipad_places : public win_class<win_ipad_places, win_ipad_app> {
public:
    static constexpr const char* kTypeName = "win_ipad_places";
    static constexpr const char* kClassName = "win_ipad_places";
    static constexpr const char* kPlacesTable = "places";
    static constexpr const char* kSettings = "places_app";
    static constexpr const char* kPictureFolder = "windows/ipad/places/";
    static constexpr const char* kTextPrefix = "ipad_places_text_";
    static constexpr const char* kTitlePrefix = "ipad_places_title_";
    static constexpr const char* kPrevArrow = "ipad_app2_prev";
    static constexpr const char* kNextArrow = "ipad_app2_next";

    // The six entities of one page.
    struct page_set {
        ent_texture_somnar backdrop;
        ent_texture_somnar picture;
        ent_texture_somnar title_picture;
        ent_texture_somnar text_picture;
        ent_text text;
        ent_text title;
    };

    win_ipad_places();
    ~win_ipad_places() override;

    // Reads the settings, builds the texts and shows the page of the place visited last; then
    // the base's reading.
    void after_post_children_init() override;
    // The fade, then the slide's step and the page (both pages while one slides).
    void Draw() override;

    // Fills set 1 (A) or 2 (B) with the visited place at `index`.
    void page_load(int set, int index);
    void page_show(int index);
    void page_next();
    void page_prev();
    void arrows_update();
    // Every entity of the set at its position moved right by `offset_x`.
    void page_place(int set, float offset_x);
    void page_draw(int set);
    // Places the sets where the slide has them now; a set that stands still stands at 0.
    void slide_step();

    const places_pager& pager() const { return pager_; }
    page_set& set_get(int set) { return set == 2 ? b_ : a_; }

private:
    struct point {
        float x = 0;
        float y = 0;
    };
    // The picture of a place, or none (logged once per place) when "places" has no file for it.
    void picture_load(ent_texture_somnar& picture, const KS50::TString& place);

    page_set a_;
    page_set b_;
    point picture_pos_;
    point title_picture_pos_;
    point text_picture_pos_;
    point text_pos_;
    point title_pos_;
    places_pager pager_;
    std::vector<KS50::TString> unpictured_logged_;
    std::unique_ptr<win_ipad_places_globals> bindable_;
    window_globals globals_;
};
