/*
 * Keeps the registered messages and carries a send from names to an executed command. send finds
 * the message and the target and reads the arguments into the shared message object; deliver then
 * checks the kind, traces and executes, after which send takes the reply from that same object.
 * Messages and kind parents therefore have to be registered before the first send. The menu and
 * the dumps read the same registration order.
 */
#include "game/model/message_mngr.h"

#include "core/text/format.h"
#include "game/model/datatype.h"
#include "game/model/debug_mode.h"
#include "game/model/entity.h"
#include "game/model/fh_wrapper.h"
#include "game/model/game_log.h"
#include "game/model/lua_context_debug.h"
#include "game/model/message.h"

using KS50::TString;

namespace {

constexpr const char* kChannelTrace = "message";
constexpr const char* kChannelFailure = "messages";
constexpr int kTraceColor = -1;

}  // namespace

// The name must be set before this call, and the object must outlive the manager's use of it, as
// only the pointer is stored. Adding A, B, A, C returns 1, 2, 1, 4: the second A replaces the
// first for lookup by name, yet takes a place of its own in the order.
int message_mngr::add(message* item) {
    auto known = ids_.find(item->name);
    const int id = known != ids_.end() ? known->second : count() + 1;
    messages_[item->name] = item;
    ids_[item->name] = id;
    order_.push_back(item);
    return id;
}

void message_mngr::set_kind_parent(int kind, int parent) {
    if (kind < 0) {
        return;
    }
    if (kind >= static_cast<int>(kind_parents_.size())) {
        // Kinds skipped by the growth get parent 0, which deliver reads as "no parent".
        kind_parents_.resize(kind + 1, 0);
    }
    kind_parents_[kind] = parent;
}

TString message_mngr::send(const TString& message_name, const TString& entity_name,
                           const KS50::TLuaTable& arguments) {
    message* item = find_message(message_name);
    if (item == nullptr) {
        // Scripts may pass any name: an unknown one runs nothing.
        game_log(kChannelFailure, "Failed to send message '%s' to entity '%s'. No such message.",
                 message_name.CStr(), entity_name.CStr());
        return TString();
    }
    if (debug_mode() && trace && item->trace) {
        lua_context_debug(kChannelTrace, "About to send from");
    }
    entity* target = find_entity(entity_name);
    // The arguments are read before the target is checked, so the message's members change even
    // when the entity turns out to be missing.
    item->read_arguments(arguments, get_context());
    if (target == nullptr) {
        game_log(kChannelFailure,
                 "Failed to deliver message '%s' to entity '%s'. The entity doesn't exist.",
                 message_name.CStr(), entity_name.CStr());
        return TString();
    }
    if (!deliver(*item, *target)) {
        return TString();
    }
    // Empty also when the message has no reply, so a caller cannot tell that from a failure by the
    // text alone.
    return item->reply_text();
}

bool message_mngr::deliver(message& item, entity& target) {
    // The kinds are walked also when the check is off: a message run on an entity of another
    // class would write into the wrong object.
    const char* failure = nullptr;
    // Climbs from the target's kind towards the root until it meets the realm. With the registered
    // parents, kind 6 reaches realm 2 by 6, 5, 2; kind 4 never meets realm 5, as 4, 3, 2, 1 ends
    // at parent 0; kind 9 is outside the table. Realm 0 accepts only a target of kind 0. The
    // parents must not form a loop, or the climb would not end.
    int kind = target.kind;
    while (kind != item.realm) {
        if (kind < 0 || kind >= static_cast<int>(kind_parents_.size())) {
            failure =
                "Failed to deliver '%s' to '%s' because dest kind ('%s') is nonexistant in "
                "hierarchy";
            break;
        }
        kind = kind_parents_[kind];
        if (kind == 0) {
            failure = "Failed to deliver '%s' to '%s'. Can't send this message to a '%s'";
            break;
        }
    }
    if (failure != nullptr) {
        const TString line = KS50::Printf(failure, item.name, target.name, target.kind_name);
        if (realm_check) {
            // The finished line is passed through "%s", so a percent sign in a name is not taken
            // for a format.
            game_log_fatal(kChannelFailure, "%s", line.CStr());
        }
        game_log(kChannelFailure, "%s", line.CStr());
        return false;
    }
    // Decided once before the run, so the send line and the reply line appear together even if the
    // command changes a trace switch.
    const bool tracing = debug_mode() && trace && item.trace;
    if (tracing) {
        const TString line = item.trace_send_text(target);
        game_log_color(kTraceColor, kChannelTrace, "%s", line.CStr());
        game_log(kChannelTrace, "%s", line.CStr());
    }
    if (!item.execute(&target)) {
        // The kind said yes but the class is another: a kind id set wrongly by hand.
        game_log(kChannelFailure,
                 "Failed to deliver '%s' to '%s'. A '%s' is not of the class this message acts on",
                 item.name.CStr(), target.name.CStr(), target.kind_name.CStr());
        return false;
    }
    // The reply can be shown only now, since the command fills it while it runs.
    if (tracing && item.reply != nullptr) {
        const TString line = TString("    ") + message::argument_text(*item.reply);
        game_log_color(kTraceColor, kChannelTrace, "%s", line.CStr());
        game_log(kChannelTrace, "%s", line.CStr());
    }
    return true;
}

message* message_mngr::find_message(const TString& name) const {
    auto it = messages_.find(name);
    return it == messages_.end() ? nullptr : it->second;
}

// Ids start at 1, which leaves 0 free to mean an unknown name.
int message_mngr::id_of(const TString& name) const {
    auto it = ids_.find(name);
    return it == ids_.end() ? 0 : it->second;
}

message* message_mngr::message_at(int n) const {
    return n >= 1 && n <= count() ? order_[n - 1] : nullptr;
}

void message_mngr::dump(fh_wrapper& sink) const {
    sink.write("Message dump.\n\n");
    for (const message* item : order_) {
        item->describe(sink);
        sink.write("\n");
    }
}

void message_mngr::dump_to_file() const {
    fh_wrapper_tfile sink;
    // When the file cannot be opened, the dump is skipped without a report.
    if (sink.open(kMessagesDumpFile)) {
        dump(sink);
        sink.close();
    }
}

KS50::TString message_menu_cb::item_text(int index) {
    if (manager_ == nullptr || index < 0 || index >= manager_->count()) {
        return KS50::TString();
    }
    // Menu items count from 0, the registration order from 1. The first index past the end gives
    // the empty text that closes the menu.
    const message* item = manager_->message_at(index + 1);
    return item != nullptr ? item->name : KS50::TString();
}

void message_menu_cb::select(int index) {
    if (manager_ == nullptr || index < 0 || index >= manager_->count()) {
        return;
    }
    const message* item = manager_->message_at(index + 1);
    if (item == nullptr) {
        return;
    }
    fh_wrapper_string text;
    item->describe(text);
    last_text_ = KS50::TString(text.buffer() != nullptr ? text.buffer() : "");
    game_log("messages", "%s", last_text_.CStr());
}

// Kind 1 gets no parent and so ends every chain listed here: 4 climbs by 3 and 2 to 1.
void register_entity_kind_parents(message_mngr& manager) {
    const int pairs[][2] = {{2, 1}, {3, 2}, {4, 3}, {5, 2}, {6, 5}, {7, 2}};
    for (const auto& pair : pairs) {
        manager.set_kind_parent(pair[0], pair[1]);
    }
}
