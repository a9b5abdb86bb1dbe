/*
 * Runs the places book as two layers: places_pager decides which page is shown, which of the two
 * page sets holds it and how far each is shifted, while the window loads, places and draws the
 * sets accordingly. A turn comes from the script through the bound functions, passes the pager's
 * checks, fills the set that has just become current and then updates positions and arrows. Each
 * frame runs the slide down before placing and drawing. The visited list in the game's variables
 * supplies both the page order and the page count.
 */
#include "game/windows/win_ipad_places.h"

#include <algorithm>
#include <string>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "core/text/text_graphic.h"
#include "game/flow/game_vars.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "game/windows/section_2d.h"

using KS50::TLuaTable;
using KS50::TString;

namespace {

constexpr const char* kChannel = "windows";
constexpr const char* kNext = "ipad_places_next";
constexpr const char* kPrev = "ipad_places_prev";

// A reference to the game's own list, not a copy, so bounds checks and page counts use its present
// size.
const std::vector<TString>& visited_places() {
    return game_vars::get().active_places;
}

int visited_count() {
    return static_cast<int>(visited_places().size());
}

}  // namespace

// Target of the two script functions. It holds a plain reference to the window that owns it, so it
// must not outlive that window.
class win_ipad_places_globals : public KS50::TLuaBindable {
public:
    explicit win_ipad_places_globals(win_ipad_places& window) : window_(window) {}
    void next() { window_.page_next(); }
    void prev() { window_.page_prev(); }

private:
    win_ipad_places& window_;
};

// Three places without a match give page 2. An empty list gives 0 - 1 = -1, which is kNoPage and
// is refused by show().
int places_pager::start_page(const std::vector<TString>& visited, const TString& last) {
    for (std::size_t i = 0; i < visited.size(); ++i) {
        if (visited[i] == last) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(visited.size()) - 1;
}

// Stops any running slide and clears the direction, so the shown set stands at offset 0. With a
// count of 0 every index is refused.
bool places_pager::show(int index, int count) {
    if (index < 0 || index > count - 1) {
        return false;
    }
    page = index;
    current_set = 1;
    direction = 0;
    slide.reset();
    return true;
}

bool places_pager::next(int count) {
    if (page >= count - 1) {
        return false;
    }
    return turn(page + 1, 1);
}

bool places_pager::prev() {
    if (page < 1) {
        return false;
    }
    return turn(page - 1, 2);
}

// The running check comes before any change, so a refused turn leaves page, set and direction as
// they were. On success current_set already names the set for the incoming page, which the caller
// has still to load.
bool places_pager::turn(int to, int turn_direction) {
    if (slide.running()) {
        return false;
    }
    slide.start();
    direction = turn_direction;
    current_set = other_set();
    page = to;
    return true;
}

bool places_pager::tick(float seconds) {
    slide.tick(seconds);
    return slide.take_expired();
}

// The two sets stay slide_dx apart throughout a slide. With slide_dx 400 and a quarter of the time
// left, a forward turn puts the new page at 0.25 * 400 = 100 and the old one at -0.75 * 400 =
// -300; a backward turn gives -100 and 300.
float places_pager::offset(int set) const {
    if (!slide.running()) {
        return 0;
    }
    const float f = slide.fraction_left();
    const float dx = static_cast<float>(slide_dx);
    const bool current = set == current_set;
    switch (direction) {
        case 1:
            return current ? f * dx : -(1 - f) * dx;
        case 2:
            return current ? -f * dx : (1 - f) * dx;
        default:
            return 0;
    }
}

win_ipad_places::win_ipad_places() : bindable_(std::make_unique<win_ipad_places_globals>(*this)) {
    pager_.slide.reset();
    globals_.add(kNext, bindable_.get(), &win_ipad_places_globals::next);
    globals_.add(kPrev, bindable_.get(), &win_ipad_places_globals::prev);
    // The fade list keeps plain pointers; they hold for the window's lifetime because both sets
    // are its members.
    for (ent_2d* entity : {static_cast<ent_2d*>(&a_.backdrop), static_cast<ent_2d*>(&b_.backdrop),
                           static_cast<ent_2d*>(&a_.picture), static_cast<ent_2d*>(&b_.picture),
                           static_cast<ent_2d*>(&a_.text), static_cast<ent_2d*>(&b_.text)}) {
        fade_add(entity);
    }
}

win_ipad_places::~win_ipad_places() {
    // Runs while bindable_ still exists, since members are destroyed only after this body.
    globals_.clear();
}

void win_ipad_places::after_post_children_init() {
    std::unique_ptr<TLuaTable> settings;
    if (KS50::TScript* script = window_globals::script()) {
        if (std::unique_ptr<TLuaTable> ipad = script->GetGlobalTable(kTable)) {
            settings = ipad->GetTable(kSettings);
        }
    }
    // Without the settings table this yields 0, and the text lookup below an empty string, so the
    // rest needs no null checks.
    const auto number = [&settings](const char* key) {
        return settings != nullptr ? settings->GetNumber(key, 0) : 0.0;
    };
    const auto text = [&settings](const char* key) {
        return settings != nullptr ? settings->GetString(key, TString()) : TString();
    };
    pager_.slide.range_set(static_cast<float>(number("slide_time")), 0);
    pager_.slide_dx = KS50::ScriptInt(number("slide_dx"), 0, "slide_dx");
    for (page_set* set : {&a_, &b_}) {
        set->backdrop.load_image(text("back_img"));
        set->title_picture.load_image(text("title_img"));
        set->text_picture.load_image(text("text_img"));
    }

    // Builds its setting names from the prefix: "title" reads "title_w", "title_h", "title_font",
    // "title_size" and "title_color".
    const auto layout = [&](const char* prefix, int align) {
        const std::string p = prefix;
        text_spec look;
        look.width =
            KS50::ScriptInt(number((p + "_w").c_str()), 0, kMaxTextBoxSide, 0, (p + "_w").c_str());
        look.height =
            KS50::ScriptInt(number((p + "_h").c_str()), 0, kMaxTextBoxSide, 0, (p + "_h").c_str());
        look.align = align;
        look.font = text((p + "_font").c_str());
        look.font_size =
            KS50::ScriptInt(number((p + "_size").c_str()), 0, KS50::TTextGraphic::kMaxFontSize, 0,
                            (p + "_size").c_str());
        look.color = static_cast<int>(
            KS50::ScriptColor(number((p + "_color").c_str()), 0, (p + "_color").c_str()));
        return look;
    };
    const text_spec texts = layout("text", kAlignLeft);
    const text_spec titles = layout("title", kAlignRight | kAlignVCenter);
    for (page_set* set : {&a_, &b_}) {
        set->text.graphic_build(texts);
        set->title.graphic_build(titles);
    }

    const auto position = [&number](const char* key) {
        const std::string k = key;
        return point{static_cast<float>(number((k + "_x").c_str())),
                     static_cast<float>(number((k + "_y").c_str()))};
    };
    // Shared by the backdrop and the place's picture, which page_place puts on the same spot.
    picture_pos_ = position("place_img");
    title_picture_pos_ = position("title_img");
    text_picture_pos_ = position("text_img");
    text_pos_ = position("text");
    title_pos_ = position("title");

    // Has to follow the building of the texts and the reading of the positions, because it fills
    // the texts and places the entities. Without visited places it returns early and leaves the
    // arrows as the script made them.
    page_show(places_pager::start_page(visited_places(), game_vars::get().last_place_visited));
    settings.reset();
    win_ipad_app::after_post_children_init();
}

void win_ipad_places::Draw() {
    win_ipad_app::Draw();
    // Ticked before placing, so the positions drawn this frame include this frame's step.
    const bool ended = pager_.tick(game_frame_time());
    in_2d_section([&] {
        if (pager_.sliding()) {
            slide_step();
            page_draw(1);
            page_draw(2);
            return;
        }
        // The last running frame left the page short of its place by that frame's step.
        if (ended) {
            slide_step();
        }
        page_draw(pager_.current_set);
    });
}

// Only fills the set; callers follow with slide_step to place it. The range check guards the
// vector access below.
void win_ipad_places::page_load(int set, int index) {
    if (index < 0 || index >= visited_count()) {
        return;
    }
    const TString& place = visited_places()[static_cast<std::size_t>(index)];
    page_set& page = set_get(set);
    picture_load(page.picture, place);
    page.text.text_set(game_string(TString(kTextPrefix) + place));
    page.title.text_set(game_string(TString(kTitlePrefix) + place));
}

// A missing script, table, entry or file name all leave the name empty and end in the same
// no-picture branch.
void win_ipad_places::picture_load(ent_texture_somnar& picture, const TString& place) {
    TString file;
    if (KS50::TScript* script = window_globals::script()) {
        if (std::unique_ptr<TLuaTable> places = script->GetGlobalTable(kPlacesTable)) {
            if (std::unique_ptr<TLuaTable> entry = places->GetTable(place)) {
                file = entry->GetStringAt(1, TString());
            }
        }
    }
    if (!file.IsEmpty()) {
        picture.load_image(TString(kPictureFolder) + file);
        return;
    }
    // Loading the bare folder would end the run as a missing picture: the page keeps its
    // texts and shows no picture.
    picture.texture_set(nullptr);
    // Pages are reloaded on each turn, so without this list paging back and forth would repeat the
    // message.
    if (std::find(unpictured_logged_.begin(), unpictured_logged_.end(), place) ==
        unpictured_logged_.end()) {
        unpictured_logged_.push_back(place);
        game_log(kChannel, "%s: no picture for the place %s", kPlacesTable, place.CStr());
    }
}

void win_ipad_places::page_show(int index) {
    if (!pager_.show(index, visited_count())) {
        return;
    }
    // Set 1, because a successful show() has just made that one current.
    page_load(1, index);
    slide_step();
    arrows_update();
}

void win_ipad_places::page_next() {
    if (!pager_.next(visited_count())) {
        return;
    }
    // The pager has already switched sets, so this fills the incoming one and leaves the outgoing
    // page intact while it slides away.
    page_load(pager_.current_set, pager_.page);
    // Without a slide time the turn is over at once and the new page stands at 0.
    slide_step();
    arrows_update();
}

void win_ipad_places::page_prev() {
    if (!pager_.prev()) {
        return;
    }
    page_load(pager_.current_set, pager_.page);
    slide_step();
    arrows_update();
}

// The page is already the destination while a slide runs, so the arrows change at the start of a
// turn. With three places, page 2 hides the next arrow (2 + 1 = 3); a single place hides both.
void win_ipad_places::arrows_update() {
    show_child(kPrevArrow, pager_.page != 0);
    show_child(kNextArrow, pager_.page + 1 != visited_count());
}

// Computes from the stored positions, not from where the entities are now, so repeated steps do
// not add up.
void win_ipad_places::page_place(int set, float offset_x) {
    page_set& page = set_get(set);
    const auto place = [offset_x](ent_2d& entity, const point& at) {
        entity.pos_set(offset_x + at.x, at.y);
    };
    place(page.backdrop, picture_pos_);
    place(page.picture, picture_pos_);
    place(page.title_picture, title_picture_pos_);
    place(page.text_picture, text_picture_pos_);
    place(page.text, text_pos_);
    place(page.title, title_pos_);
}

// Drawn back to front: the place's picture covers the backdrop, and the texts come after their
// decorative pictures.
void win_ipad_places::page_draw(int set) {
    page_set& page = set_get(set);
    page.backdrop.draw();
    page.picture.draw();
    page.title_picture.draw();
    page.text_picture.draw();
    page.text.draw();
    page.title.draw();
}

// At rest only the current set is placed; the other keeps its last position, which does not matter
// as it is not drawn.
void win_ipad_places::slide_step() {
    if (!pager_.sliding()) {
        page_place(pager_.current_set, 0);
        return;
    }
    // offset() gives 0 for any other direction, which would lay both pages on top of each other.
    if (pager_.direction != 1 && pager_.direction != 2) {
        return;
    }
    page_place(pager_.current_set, pager_.offset(pager_.current_set));
    page_place(pager_.other_set(), pager_.offset(pager_.other_set()));
}
