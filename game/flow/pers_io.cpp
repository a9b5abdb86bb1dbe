#include "game/flow/pers_io.h"

#include <algorithm>
#include <string>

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

}  // namespace

void pers_io_prefs::set_user(const TString& set_name) {
    key_prefix_ = set_name + "_";
}

bool pers_io_prefs::has_saved_data() {
    has_saved_data_ = profiles::get_user_int(key_prefix_ + kSavedDataKey, 0) == 1;
    return has_saved_data_;
}

void pers_io_prefs::write(const TString& key, const void* bytes, int length) {
    const char* data = bytes != nullptr ? static_cast<const char*>(bytes) : "";
    length = bytes != nullptr ? std::max(length, 0) : 0;
    if (saving_) {
        auto found = staged_.find(key);
        if (found == staged_.end()) {
            staged_order_.push_back(key);
        }
        staged_[key].assign(data, size_t(length));
        return;
    }
    // Outside a save (a level table written on a level change) the text, its listing and
    // the flag still go in together.
    profiles::set_user_bytes(key, data, length, false);
    add_names({key}, false);
    mark_saved_data(false);
    if (!profiles::commit()) {
        game_log(kChannel, "The text %s could not be stored", key.CStr());
    }
}

TString pers_io_prefs::read(const TString& key) {
    auto staged = staged_.find(key);
    if (staged != staged_.end()) {
        return text_of(staged->second.data(), staged->second.size());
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
    staged_.clear();
    staged_order_.clear();
}

bool pers_io_prefs::end_save(const TString& saved_game_key) {
    if (!saving_) {
        return true;
    }
    saving_ = false;
    for (const TString& key : staged_order_) {
        const std::string& bytes = staged_[key];
        profiles::set_user_bytes(key, bytes.data(), int(bytes.size()), false);
    }
    add_names(staged_order_, false);
    if (!staged_order_.empty()) {
        mark_saved_data(false);
    }
    profiles::set_user_int(saved_game_key, 1, false);
    staged_.clear();
    staged_order_.clear();
    if (profiles::commit()) {
        last_error_ = TString();
        return true;
    }
    // What the disk refused must not reach it with a later commit: the last good save stays
    // as it was.
    last_error_ = profiles::storage_error();
    profiles::rollback();
    has_saved_data();
    game_log(kChannel, "The save could not be stored: %s", last_error_.CStr());
    return false;
}

void pers_io_prefs::clear() {
    saving_ = false;
    staged_.clear();
    staged_order_.clear();
    clear_blobs(false);
    profiles::set_user_int(key_prefix_ + kSavedDataKey, 0, false);
    profiles::commit();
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

void pers_io_prefs::add_names(const std::vector<TString>& keys, bool commit) {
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
    profiles::set_user_str(key_prefix_ + kSavedKeysKey, list, commit);
}

void pers_io_prefs::clear_blobs(bool commit) {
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
    if (commit) {
        profiles::commit();
    }
}

void pers_io_prefs::mark_saved_data(bool commit) {
    // Written every time, not only when the cache says no: the cache may still speak of the
    // previous player.
    profiles::set_user_int(key_prefix_ + kSavedDataKey, 1, commit);
    has_saved_data_ = true;
}
