/*
 * Binds a message's typed arguments to its members, fills them from a Lua table and renders them
 * as text. set_arguments must build the list first; read_arguments then writes the members for a
 * send, and reply_text reads the reply member once the command has run. The reply pointer and
 * table_arguments_ refer to what the list holds, so the list must not change without rebuilding
 * both.
 */
#include "game/model/message.h"

#include "core/script/lua_table.h"
#include "game/model/datatype.h"
#include "game/model/entity.h"
#include "game/model/fh_wrapper.h"

using KS50::TString;

namespace {
constexpr const char* kReplyName = "reply";
}

// Defined here, where datatype is complete: the header only forward-declares it, and destroying
// the argument values needs the full type.
message::message() = default;

message::~message() = default;

void message::set_arguments(const message_argument_desc* table) {
    reply = nullptr;
    arguments.clear();
    // Only the null name stops the loop, so a table without that last row would be read past its
    // end.
    for (const message_argument_desc* row = table; row->name != nullptr; ++row) {
        var_bind_desc desc;
        desc.type = row->type;
        desc.member = row->member;
        std::unique_ptr<datatype> value = game_datatype_creator().create(desc);
        // A row whose type the creator cannot make is left out, so it is neither read nor
        // described.
        if (!value) {
            continue;
        }
        value->bind(row->member);
        arguments.push_back({row->name, std::move(value)});
    }
    // Pointers into the list are taken once it stops growing.
    table_arguments_.clear();
    for (const message_argument& argument : arguments) {
        if (argument.name == kReplyName) {
            reply = &argument;
        }
        if (auto* table_value = dynamic_cast<dt_dummy_tluatable*>(argument.value.get())) {
            table_arguments_.push_back(table_value);
        }
    }
}

void message::read_arguments(const KS50::TLuaTable& table, object_registry* context) {
    for (const message_argument& argument : arguments) {
        // The reply is output only: a field of that name in the sender's table is ignored.
        if (&argument == reply) {
            continue;
        }
        argument.value->set_context(context);
        argument.value->read_field(table, argument.name.CStr());
    }
}

TString message::reply_text() const {
    return reply != nullptr ? reply->value->to_text() : TString();
}

TString message::argument_text(const message_argument& argument) {
    return TString(" ") + argument.name + "=" + argument.value->to_text();
}

void message::describe(fh_wrapper& sink) const {
    sink.printf("!%s\n%s\n", name.CStr(), help != nullptr ? help : "");
    for (const message_argument& argument : arguments) {
        sink.printf("* %s (%s)\n", argument.name.CStr(), argument.value->type_name());
    }
}

// Each argument's text brings its own leading space: message "open" to "door" with argument "side"
// reading "left" gives "msg=open to=door side=left".
TString message::trace_send_text(const entity& target) const {
    TString line = TString("msg=") + name + " to=" + target.name;
    for (const message_argument& argument : arguments) {
        if (&argument != reply) {
            line += argument_text(argument);
        }
    }
    return line;
}

void message::release_table_arguments() {
    for (dt_dummy_tluatable* table : table_arguments_) {
        // Empties the holder the argument is bound to; the binding itself stays for the next send.
        if (table->target != nullptr) {
            table->target->reset();
        }
    }
}
