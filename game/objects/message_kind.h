// The shape every generic message shares: a script name, a realm, a help text and a table of
// arguments bound to the message's own members, and an execute that runs only on the class
// of its realm.
#pragma once

#include <initializer_list>
#include <vector>

#include "game/model/entity.h"
#include "game/model/message.h"
#include "game/model/var_bind.h"

// Logs a script-given slot, sprite or state number that the target does not have; the send
// then does nothing.
void message_log_out_of_range(const message& item, const entity& target, const char* what,
                              int value);

template <typename Target>
class message_kind : public message {
public:
    bool execute(entity* target) final {
        // The manager's realm walk lets only kinds of this class through; the cast keeps a
        // kind id that lies about its class from writing into the wrong object.
        auto* typed = dynamic_cast<Target*>(target);
        if (typed != nullptr) {
            run(*typed);
        }
        release_table_arguments();
        return typed != nullptr;
    }

protected:
    message_kind(const char* script_name, int realm_id, const char* help_text) {
        name = script_name;
        realm = realm_id;
        help = help_text;
    }
    void declare(std::initializer_list<message_argument_desc> rows) {
        std::vector<message_argument_desc> table(rows);
        table.push_back({nullptr, 0, nullptr});
        set_arguments(table.data());
    }
    virtual void run(Target& target) = 0;
};
