#include "game/flow/profiles.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>

#include "core/prefs/prefs_db.h"
#include "core/script/lua_bind.h"
#include "core/script/script.h"
#include "core/text/format.h"
#include "game/model/game_log.h"

using KS50::TPrefsDB;
using KS50::TString;

namespace {

constexpr const char* kChannel = "profiles";

profiles* gInstalled = nullptr;

// Names that differ only in the letters' case name the same player.
TString same_player_key(const TString& name) {
    TString key;
    for (int i = 0, n = name.Length(); i < n; ++i) {
        key.AppendChar(KS50::ToLowerChar(name.CharAt(i)));
    }
    return key;
}

const char* const kScriptGlobals[] = {"get_num_users", "is_name_in_use", "set_user_int",
                                      "get_user_int",  "set_user_str",   "get_user_str"};

}  // namespace

profiles::profiles() = default;

profiles::~profiles() {
    clear_globals(script_, kScriptGlobals, int(std::size(kScriptGlobals)));
    if (gInstalled == this) {
        gInstalled = nullptr;
    }
}

profiles& profiles::get() {
    static profiles stand_in;
    return gInstalled != nullptr ? *gInstalled : stand_in;
}

void profiles::install(profiles* current) {
    gInstalled = current;
}

void profiles::clear_globals(KS50::TScript* script, const char* const* names, int count) {
    if (script == nullptr) {
        return;
    }
    lua_State* state = script->GetState();
    for (int i = 0; i < count; ++i) {
        lua_pushnil(state);
        KS50::SetGlobalRaw(state, names[i]);
    }
}

void profiles::init(int flag, KS50::TScript* script) {
    auto_commit_ = flag != 0;
    database_ = std::make_unique<TPrefsDB>(auto_commit_);
    current_user_ = database_->GetInt(kCurrentUserKey, kNoUser, TPrefsDB::kGlobals);
    if (current_user_ < 0 || current_user_ >= database_->GetNumUsers()) {
        // A stale index would make the next write create players up to it.
        current_user_ = kNoUser;
    }
    on_new_user_ = nullptr;
    on_delete_user_ = nullptr;
    on_rename_user_ = nullptr;
    script_ = script;
    if (script_ == nullptr) {
        return;
    }
    lua_State* state = script_->GetState();
    auto bind = [state, this](const char* name, auto member) {
        KS50::PushMemberClosure(state, this, member);
        KS50::SetGlobalRaw(state, name);
    };
    bind("get_num_users", &profiles::lua_num_users);
    bind("is_name_in_use", &profiles::lua_is_name_in_use);
    bind("set_user_int", &profiles::lua_set_user_int);
    bind("get_user_int", &profiles::lua_get_user_int);
    bind("set_user_str", &profiles::lua_set_user_str);
    bind("get_user_str", &profiles::lua_get_user_str);
}

bool profiles::select_user(int index) {
    const int count = database_ ? database_->GetNumUsers() : 0;
    if (index < kNoUser || index >= count) {
        return false;
    }
    if (database_) {
        // Waits in the open transaction: the leaving player's save commits it with their
        // values, one write to the disk for the whole change, which a crash keeps or loses
        // whole.
        database_->SetInt(kCurrentUserKey, index, TPrefsDB::kGlobals, false);
    }
    leave_user();
    if (database_) {
        // A refused save rolled the index back with its own values; a save that wrote
        // nothing left it waiting.
        if (database_->GetInt(kCurrentUserKey, kNoUser - 1, TPrefsDB::kGlobals) != index) {
            database_->SetInt(kCurrentUserKey, index, TPrefsDB::kGlobals, false);
        }
        if (auto_commit_) {
            database_->Commit();  // nothing to write when the save's commit carried it
        }
    }
    current_user_ = index;
    return true;
}

void profiles::add_user(const TString& name) {
    if (!database_) {
        return;
    }
    const int index = database_->GetNumUsers();
    // The new player and its choice as the current one are kept in one commit: a player kept
    // but not current would be greeted with no name at the next start, and nothing played
    // would be saved for anyone.
    database_->SetString(kNameKey, name, index, false);
    select_user(index);
    if (on_new_user_) {
        on_new_user_(name);
    }
}

void profiles::delete_user(int index) {
    if (!database_ || index < 0 || index >= database_->GetNumUsers()) {
        return;
    }
    if (on_delete_user_) {
        on_delete_user_(user_name(index));
    }
    const int before = database_->GetNumUsers();
    const int left = before - 1;
    const int chosen = left == 0 ? kNoUser : (index - 1 >= 0 ? index - 1 : left - 1);
    // The player chosen is named current in the delete's own commit: stored apart, a restart
    // after a kill between the two would find whoever took the deleted player's index current.
    database_->SetInt(kCurrentUserKey, chosen, TPrefsDB::kGlobals, false);
    database_->DeleteUser(index);
    if (database_->GetNumUsers() == before) {
        // Refused: nobody moved, so the stored current player must not either.
        game_log(kChannel, "Player %d could not be deleted", index);
        database_->SetInt(kCurrentUserKey, current_user_, TPrefsDB::kGlobals, false);
        return;
    }
    // Until the next selection the current index must still name the same player, or nobody
    // when that player is gone: selecting saves what belongs to the previous player.
    if (current_user_ == index) {
        current_user_ = kNoUser;
    } else if (current_user_ > index) {
        --current_user_;
    }
    select_user(chosen);
}

void profiles::rename_user(int index, const TString& name) {
    // Writing the name of an index past the last player would create players.
    if (!database_ || index < 0 || index >= database_->GetNumUsers()) {
        return;
    }
    const TString tidy = tidy_name(name);
    const name_verdict verdict = check_name(tidy, index);
    if (verdict == name_verdict::unchanged) {
        return;
    }
    if (verdict != name_verdict::ok) {
        // The files follow the name: a second player of one name would share them.
        game_log(kChannel, "Player %d keeps its name: \"%s\" %s", index, tidy.CStr(),
                 verdict == name_verdict::taken ? "is another player's"
                                                : "is not a name a player can have");
        return;
    }
    if (on_rename_user_) {
        on_rename_user_(user_name(index), tidy);
    }
    database_->SetString(kNameKey, tidy, index, true);
}

int profiles::num_users() {
    const profiles& self = get();
    return self.database_ ? self.database_->GetNumUsers() : 0;
}

TString profiles::user_name(int index) {
    const profiles& self = get();
    if (!self.database_ || index < 0 || index >= self.database_->GetNumUsers()) {
        return TString();
    }
    return self.database_->GetString(kNameKey, TString(), index);
}

TString profiles::current_user_name() {
    return get_user_str(kNameKey, TString());
}

int profiles::current_user() {
    return get().current_user_;
}

bool profiles::is_name_in_use(const TString& name) {
    return user_index(name) != kNoUser;
}

int profiles::user_index(const TString& name) {
    const int count = num_users();
    for (int i = 0; i < count; ++i) {
        if (user_name(i) == name) {
            return i;
        }
    }
    return kNoUser;
}

bool profiles::as_user(int index, const std::function<void()>& work) {
    profiles& self = get();
    if (!self.database_ || index < 0 || index >= self.database_->GetNumUsers()) {
        return false;
    }
    const int current = self.current_user_;
    self.current_user_ = index;
    work();
    self.current_user_ = current;
    return true;
}

TString profiles::tidy_name(const TString& name) {
    int first = 0;
    int end = name.Length();
    while (first < end && KS50::IsSpaceChar(name.CharAt(first))) {
        ++first;
    }
    while (end > first && KS50::IsSpaceChar(name.CharAt(end - 1))) {
        --end;
    }
    return name.Substring(first, end - first);
}

profiles::name_verdict profiles::check_name(const TString& name, int index) {
    const TString tidy = tidy_name(name);
    if (tidy.IsEmpty()) {
        return name_verdict::empty;
    }
    if (index != kNoUser && user_name(index) == tidy) {
        return name_verdict::unchanged;
    }
    if (tidy.Length() > kMaxNameLength) {
        return name_verdict::too_long;
    }
    const TString key = same_player_key(tidy);
    const int count = num_users();
    for (int i = 0; i < count; ++i) {
        if (i != index && same_player_key(tidy_name(user_name(i))) == key) {
            return name_verdict::taken;
        }
    }
    return name_verdict::ok;
}

bool profiles::has_current_user() const {
    if (!database_) {
        return true;  // the stand-in's one player
    }
    return current_user_ >= 0 && current_user_ < database_->GetNumUsers();
}

int profiles::get_user_int(const TString& key, int fallback) {
    return get().user_int(key, fallback);
}

TString profiles::get_user_str(const TString& key, const TString& fallback) {
    return get().user_str(key, fallback);
}

int profiles::get_user_bytes(const TString& key, void* buffer, int length) {
    return get().user_bytes(key, buffer, length);
}

void profiles::set_user_int(const TString& key, int value, bool commit) {
    get().write_str(key, KS50::Printf("%d", value), commit);
}

void profiles::set_user_str(const TString& key, const TString& value, bool commit) {
    get().write_str(key, value, commit);
}

void profiles::set_user_bytes(const TString& key, const void* bytes, int length, bool commit) {
    if (bytes == nullptr) {
        return;
    }
    get().write_bytes(key, bytes, std::max(length, 0), commit);
}

bool profiles::commit() {
    profiles& self = get();
    return self.database_ ? self.database_->Commit() : true;
}

void profiles::rollback() {
    profiles& self = get();
    if (self.database_) {
        self.database_->Rollback();
    }
}

TString profiles::storage_error() {
    const profiles& self = get();
    return self.database_ ? self.database_->LastError() : TString();
}

void profiles::clear() {
    get().memory_.clear();
}

int profiles::user_int(const TString& key, int fallback) const {
    if (!has_current_user()) {
        return fallback;
    }
    if (!database_) {
        auto found = memory_.find(key);
        return found != memory_.end() ? TString(found->second.c_str()).ToInt() : fallback;
    }
    return database_->GetInt(key, fallback, current_user_);
}

TString profiles::user_str(const TString& key, const TString& fallback) const {
    if (!has_current_user()) {
        return fallback;
    }
    if (!database_) {
        auto found = memory_.find(key);
        return found != memory_.end() ? TString(found->second.c_str()) : fallback;
    }
    return database_->GetString(key, fallback, current_user_);
}

int profiles::user_bytes(const TString& key, void* buffer, int length) const {
    if (!has_current_user()) {
        return -1;
    }
    if (database_) {
        return database_->GetBinary(key, buffer, length, current_user_);
    }
    auto found = memory_.find(key);
    if (found == memory_.end()) {
        return -1;
    }
    const int size = int(found->second.size());
    if (buffer == nullptr || length < size) {
        return size;
    }
    std::memcpy(buffer, found->second.data(), size_t(size));
    return 0;
}

void profiles::write_bytes(const TString& key, const void* bytes, int length, bool commit) {
    if (!has_current_user()) {
        return;
    }
    if (database_) {
        database_->SetBinary(key, bytes, length, current_user_, commit);
    } else {
        memory_[key].assign(static_cast<const char*>(bytes), size_t(length));
    }
}

void profiles::write_str(const TString& key, const TString& value, bool commit) {
    if (!has_current_user()) {
        return;
    }
    if (database_) {
        database_->SetString(key, value, current_user_, commit);
    } else {
        memory_[key] = value.CStr();
    }
}
