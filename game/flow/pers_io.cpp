#include "game/flow/pers_io.h"

#include <algorithm>
#include <string>

#include "game/flow/pers_io_refusals.h"
#include "game/flow/profiles.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "pers";

// A stored text ends at its first zero byte.
TString text_of(const char* bytes, size_t length) {
    size_t end = 0;
    while (end < length && bytes[end] != 0) {
        ++end;
    }
    return TString(bytes, int(end));
}

using text_map = std::map<TString, std::string>;

void stage(text_map& texts, std::vector<TString>& order, const TString& key, const char* data,
           int length) {
    if (texts.find(key) == texts.end()) {
        order.push_back(key);
    }
    texts[key].assign(data, size_t(length));
}

}  // namespace

void pers_io_prefs::set_user(const TString& set_name) {
    key_prefix_ = set_name + "_";
}

bool pers_io_prefs::has_saved_data() {
    has_saved_data_ =
        !clear_waiting_ && profiles::get_user_int(key_prefix_ + kSavedDataKey, 0) == 1;
    return has_saved_data_;
}

void pers_io_prefs::write(const TString& key, const void* bytes, int length) {
    const char* data = bytes != nullptr ? static_cast<const char*>(bytes) : "";
    length = bytes != nullptr ? std::max(length, 0) : 0;
    if (saving_) {
        stage(staged_, staged_order_, key, data, length);
        return;
    }
    // Outside a save (a level table written on a level change) the text, its listing and
    // the flag still go in together, with any text held from a refused write before.
    stage(held_, held_order_, key, data, length);
    store_held_texts(false);
}

bool pers_io_prefs::store_held() {
    // A Try again: with nothing new, it commits what waits all the same.
    return store_held_texts(true);
}

bool pers_io_prefs::store_held_texts(bool again) {
    if (held_order_.empty()) {
        write_refused_ = false;
        return true;
    }
    put_texts(held_, held_order_);
    write_refused_ = !commit_or_keep("A written text", again);
    return !write_refused_;
}

void pers_io_prefs::put_texts(const std::map<TString, std::string>& texts,
                              const std::vector<TString>& order) {
    if (clear_waiting_) {
        clear_blobs();
        profiles::set_user_int(key_prefix_ + kSavedDataKey, 0, false);
    }
    for (const TString& key : order) {
        const std::string& bytes = texts.at(key);
        profiles::set_user_bytes(key, bytes.data(), int(bytes.size()), false);
    }
    add_names(order);
    if (!order.empty()) {
        mark_saved_data();
    }
}

bool pers_io_prefs::commit_or_keep(const char* what, bool again) {
    if (profiles::commit(again)) {
        held_.clear();
        held_order_.clear();
        write_refused_ = false;
        clear_waiting_ = false;
        last_error_ = TString();
        return true;
    }
    last_error_ = profiles::storage_error();
    has_saved_data();
    game_log(kChannel, "%s could not be stored: %s", what, last_error_.CStr());
    return false;
}

TString pers_io_prefs::read(const TString& key) {
    for (const auto* texts : {&staged_, &held_}) {
        auto found = texts->find(key);
        if (found != texts->end()) {
            return text_of(found->second.data(), found->second.size());
        }
    }
    if (!has_saved_data_) {
        return TString();
    }
    const int length = profiles::get_user_bytes(key, nullptr, 0);
    if (length <= 0) {
        return TString();
    }
    std::string buffer(size_t(length), '\0');
    if (profiles::get_user_bytes(key, &buffer[0], length) != 0) {
        return TString();
    }
    return text_of(buffer.data(), buffer.size());
}

void pers_io_prefs::begin_save(pers_manager* /*manager*/) {
    saving_ = true;
    // Texts a refused write left held are the newest of their keys: they join this save.
    staged_ = held_;
    staged_order_ = held_order_;
}

bool pers_io_prefs::end_save(const TString& saved_game_key) {
    if (!saving_) {
        return true;
    }
    saving_ = false;
    // Refused, the save is taken back whole by its manager, whose mark comes before everything
    // the save writes (the held texts again among it; they wait on before it).
    put_texts(staged_, staged_order_);
    profiles::set_user_int(saved_game_key, 1, false);
    staged_.clear();
    staged_order_.clear();
    if (!commit_on_end) {
        // The commit of the save under way stores or refuses these with its own. A clearing
        // that waited rides it: from here on the database holds this set's texts, never a game
        // given up. Still waiting, the set would read as empty to the next load of this player
        // (a choice of the same player), which would clear the texts just stored. Refused, that
        // commit's Try again puts this whole set again, and the set is one text written whole.
        clear_waiting_ = false;
        return true;
    }
    // A save always goes to the disk: a text refused before it (the level's table) waits for
    // the answer this save's owner hears.
    return commit_or_keep("The save", true);
}

void pers_io_prefs::refused_save_kept() {
    clear_waiting_ = false;
    has_saved_data();
}

void pers_io_prefs::clear() {
    put_clear();
    if (!commit_or_keep("The cleared set")) {
        clear_refused();
    }
}

void pers_io_prefs::clear_refused() {
    // The game read from here on is a new one: it must not find the old texts, and the set's
    // next commit stores the clearing before anything of its own.
    clear_waiting_ = true;
    has_saved_data_ = false;
    // Told as every refused save is. The clearing waits in the database, read as written, and
    // the next commit stores it: its Try again is that commit at once. A commit that stored
    // it since leaves nothing to store.
    refused_save_report(last_error_, [alive = std::weak_ptr<pers_io_prefs*>(self_)] {
        const std::shared_ptr<pers_io_prefs*> io = alive.lock();
        if (io && (*io)->clear_waiting_) {
            (*io)->store_clearing();
        } else if (!profiles::commit_or_tell("The cleared set", true)) {
            game_log(kChannel, "The cleared set waits for the next commit");
        }
    });
}

void pers_io_prefs::store_clearing() {
    if (!commit_or_keep("The cleared set", true)) {
        clear_refused();
    }
}

void pers_io_prefs::put_clear() {
    saving_ = false;
    staged_.clear();
    staged_order_.clear();
    held_.clear();
    held_order_.clear();
    write_refused_ = false;
    clear_blobs();
    profiles::set_user_int(key_prefix_ + kSavedDataKey, 0, false);
    has_saved_data_ = false;
}

std::vector<TString> pers_io_prefs::saved_keys() const {
    const std::string list = profiles::get_user_str(key_prefix_ + kSavedKeysKey, TString()).CStr();
    std::vector<TString> keys;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(' ', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (end > start) {
            keys.emplace_back(list.data() + start, int(end - start));
        }
        start = end + 1;
    }
    return keys;
}

void pers_io_prefs::add_names(const std::vector<TString>& keys) {
    std::vector<TString> listed = saved_keys();
    bool changed = false;
    for (const TString& key : keys) {
        if (std::find(listed.begin(), listed.end(), key) == listed.end()) {
            listed.push_back(key);
            changed = true;
        }
    }
    if (!changed) {
        return;
    }
    TString list;
    for (const TString& key : listed) {
        if (list.IsNotEmpty()) {
            list += " ";
        }
        list += key;
    }
    profiles::set_user_str(key_prefix_ + kSavedKeysKey, list, false);
}

void pers_io_prefs::clear_blobs() {
    // The list is a stored value like any other: a key outside the set's own prefix is one of
    // the player's own values (the name, the options), never a text of this set.
    const std::string prefix(key_prefix_.CStr(), size_t(key_prefix_.ByteLength()));
    for (const TString& key : saved_keys()) {
        const std::string text(key.CStr(), size_t(key.ByteLength()));
        if (prefix.empty() || text.size() <= prefix.size() ||
            text.compare(0, prefix.size(), prefix) != 0) {
            game_log(kChannel, "Listed key %s is not of the set %s: left alone", key.CStr(),
                     prefix.c_str());
            continue;
        }
        profiles::set_user_str(key, TString(), false);
    }
    profiles::set_user_str(key_prefix_ + kSavedKeysKey, TString(), false);
}

void pers_io_prefs::mark_saved_data() {
    // Written every time, not only when the cache says no: the cache may still speak of the
    // previous player.
    profiles::set_user_int(key_prefix_ + kSavedDataKey, 1, false);
    has_saved_data_ = true;
}
