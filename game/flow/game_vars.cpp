#include "game/flow/game_vars.h"

#include <algorithm>
#include <cstring>

using KS50::TString;

namespace {

bool listed(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void add_once(std::vector<int>& list, int value) {
    if (!listed(list, value)) {
        list.push_back(value);
    }
}

// Place names compare byte for byte: a collating string table must not make two places one.
bool same_bytes(const TString& a, const TString& b) {
    return a.ByteLength() == b.ByteLength() &&
           std::memcmp(a.CStr(), b.CStr(), static_cast<size_t>(a.ByteLength())) == 0;
}

}  // namespace

game_vars& game_vars::get() {
    static game_vars store;
    return store;
}

void game_vars::clear() {
    incoming_message = TString();
    last_place_visited = TString();
    active_glyphex_parts.clear();
    solved_glyphex_parts.clear();
    active_places.clear();
}

void game_vars::select_user() {
    clear();
    user_name = profiles::current_user_name();
}

void game_vars::glyphex_enable_part(int part) {
    add_once(active_glyphex_parts, part);
}

bool game_vars::glyphex_is_enabled_part(int part) const {
    return listed(active_glyphex_parts, part);
}

void game_vars::glyphex_solve_part(int part) {
    add_once(solved_glyphex_parts, part);
}

bool game_vars::glyphex_is_solved_part(int part) const {
    return listed(solved_glyphex_parts, part);
}

void game_vars::visit_place(const TString& place) {
    last_place_visited = place;
    if (!place_is_enabled(place)) {
        active_places.push_back(place);
    }
}

bool game_vars::place_is_enabled(const TString& place) const {
    return std::any_of(
        active_places.begin(), active_places.end(),
        [&place](const TString& listed_place) { return same_bytes(listed_place, place); });
}
