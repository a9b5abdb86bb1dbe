// Script messages: small command objects, one class per command, with typed arguments bound
// to their own members and an optional reply. A message object is made once and reused for
// every send, so its members hold the arguments of the last send.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"

class datatype;
class dt_dummy_tluatable;
class entity;
class fh_wrapper;
class object_registry;

namespace KS50 {
class TLuaTable;
}

// One row of a message's argument table; the table ends with a row whose name is null.
struct message_argument_desc {
    const char* name;
    int type;
    void* member;
};

struct message_argument {
    KS50::TString name;
    std::unique_ptr<datatype> value;
};

class message {
public:
    message();
    virtual ~message();
    message(const message&) = delete;
    message& operator=(const message&) = delete;

    // False when the target is not of the class the message acts on: nothing ran.
    virtual bool execute(entity* target) = 0;

    // Creates one value per row through the game's creator, bound to the row's member; the
    // row named "reply" becomes the reply.
    void set_arguments(const message_argument_desc* table);
    // Every argument but the reply, each by its own name; missing fields read as defaults.
    void read_arguments(const KS50::TLuaTable& table, object_registry* context);
    KS50::TString reply_text() const;
    static KS50::TString argument_text(const message_argument& argument);
    // "!" name, the help text, then "* " name " (" kind ")" per argument.
    void describe(fh_wrapper& sink) const;
    KS50::TString trace_send_text(const entity& target) const;
    // Lets go of the Lua tables the last send passed: a message lives longer than the script
    // state that made them.
    void release_table_arguments();

    const message_argument* reply = nullptr;
    std::vector<message_argument> arguments;
    bool trace = true;
    int realm = 0;
    KS50::TString name;
    const char* help = nullptr;

private:
    // The arguments that hold Lua tables, found once: every send lets them go.
    std::vector<dt_dummy_tluatable*> table_arguments_;
};
