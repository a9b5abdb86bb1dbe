// The registry of script messages by name, and the one path by which a script's message
// reaches an entity: look the message and the target up, read the arguments, check that the
// target's kind lies in the message's realm, run it and answer its reply as text.
#pragma once

#include <map>
#include <vector>

#include "core/text/string.h"
#include "game/model/menu_callback.h"

class entity;
class fh_wrapper;
class message;
class object_registry;

namespace KS50 {
class TLuaTable;
}

inline constexpr const char* kMessagesDumpFile = "user:messages.txt";

class message_mngr {
public:
    message_mngr() = default;
    virtual ~message_mngr() = default;
    message_mngr(const message_mngr&) = delete;
    message_mngr& operator=(const message_mngr&) = delete;

    virtual entity* find_entity(const KS50::TString&) { return nullptr; }
    virtual object_registry* get_context() { return nullptr; }

    // Registers the message under its name (which keeps the id it had) and appends it to the
    // registration order; returns the id.
    int add(message* item);
    void set_kind_parent(int kind, int parent);
    // The reply text; empty (with a log line on "messages") for an unknown message, an unknown
    // entity or an entity whose kind does not accept the message.
    KS50::TString send(const KS50::TString& message_name, const KS50::TString& entity_name,
                       const KS50::TLuaTable& arguments);
    // False when the target's kind does not accept the message (nothing runs). With the realm
    // check on, that ends the process instead.
    bool deliver(message& item, entity& target);

    message* find_message(const KS50::TString& name) const;
    int id_of(const KS50::TString& name) const;
    // The n-th message of the registration order (from 1), or null.
    message* message_at(int n) const;
    int count() const { return static_cast<int>(order_.size()); }

    void dump(fh_wrapper& sink) const;
    void dump_to_file() const;

    bool trace = true;
    // The object map entity names (and object arguments) are resolved in; the script
    // commands point it at the board's scene objects before each send.
    object_registry* lookup = nullptr;
    // Whether a refused kind ends the process (debug runs) or is logged and skipped.
    bool realm_check = true;

private:
    std::map<KS50::TString, message*> messages_;
    std::vector<message*> order_;
    std::map<KS50::TString, int> ids_;
    std::vector<int> kind_parents_;
};

// The debug menu "Messages": one item per registered message, in registration order; choosing
// one logs its description on the channel "messages".
class message_menu_cb : public menu_callback {
public:
    explicit message_menu_cb(const message_mngr* manager) : manager_(manager) {}
    void select(int index) override;
    KS50::TString item_text(int index) override;
    // The description the last choice wrote.
    const KS50::TString& last_text() const { return last_text_; }

private:
    const message_mngr* manager_;
    KS50::TString last_text_;
};

// The parents of the entity kinds: 2 -> 1, 3 -> 2, 4 -> 3, 5 -> 2, 6 -> 5, 7 -> 2.
void register_entity_kind_parents(message_mngr& manager);
