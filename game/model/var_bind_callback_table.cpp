/*
 * Fills the members behind declared properties from Lua tables and, when a parent node and a
 * creator are set, grows a matching tree of typed nodes. A bind call makes and attaches the node
 * first, then reads the current table, lets the node take its text, and applies the override table
 * last. Entering a sub-table moves both tables and the node one level down together, and leave
 * brings the saved level back. An enter that returned true needs exactly one leave; one that
 * returned false has already undone itself and must not be followed by leave.
 */
#include "game/model/var_bind_callback_table.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script_number.h"
#include "game/model/datatype.h"
#include "game/model/game_string.h"

using KS50::TLuaTable;
using KS50::TString;

namespace {

// Reads one property kind in the three steps every kind shares: the current table with the
// declared default, the loaded text of the saved value, then the override table with the
// value read so far as its default.
template <typename Read>
void ReadSteps(TLuaTable* current, TLuaTable* override_table, datatype* saved, Read read) {
    // Without a current table the member is not reset to its default: it keeps what it held, and
    // that becomes the fallback of the override step.
    if (current != nullptr) {
        read(*current, true);
    }
    // Taken before the override is read, so an overriding value never shows up in the node's
    // loaded text.
    if (saved != nullptr) {
        saved->loaded_text = saved->to_text();
    }
    if (override_table != nullptr) {
        read(*override_table, false);
    }
}

// A field of a Lua table by key (the name and a suffix), or by index when the name is empty.
// Short keys stay in the string's own storage: binding makes one per property.
struct lua_field {
    lua_field(const TString& name, const char* suffix, int at)
        : key(name.CStr(), name.ByteLength()), index(at) {
        // A suffix makes the key non-empty even for an empty name, which would turn a lookup by
        // index into one by key; bind_index therefore passes a null suffix.
        if (suffix != nullptr) {
            key += suffix;
        }
    }

    double number(const TLuaTable& table, double fallback) const {
        return key.empty() ? table.GetNumberAt(index, fallback)
                           : table.GetNumber(key.c_str(), fallback);
    }
    TString text(const TLuaTable& table, const TString& fallback) const {
        return key.empty() ? table.GetStringAt(index, fallback)
                           : table.GetString(key.c_str(), fallback);
    }
    // Looks up by key only; the index plays no part, so this needs a field built with a name.
    bool flag(const TLuaTable& table, bool fallback) const {
        return table.GetBool(key.c_str(), fallback);
    }

    std::string key;
    int index;
};

// Integers, floats and texts, by key or by index.
void ReadPlain(const var_bind_desc& desc, const lua_field& at, TLuaTable* current,
               TLuaTable* override_table, datatype* saved) {
    if (desc.type == kVarInt) {
        auto* member = static_cast<int*>(desc.member);
        // Only a label for the conversion calls. It may point into the field's key, so the field
        // must outlive the reads below.
        const char* use = at.key.empty() ? "a list entry" : at.key.c_str();
        ReadSteps(current, override_table, saved, [&](const TLuaTable& table, bool first) {
            // A number the table lacks is the fallback itself, so it passes without a line.
            const int fallback = first ? std::atoi(desc.default_text.CStr()) : *member;
            // The number travels as a double, which holds a 32-bit int exactly. With default text
            // "12" and 5 in the current table, the first pass reads 5 with fallback 12; an
            // override table without the key then falls back on 5, not on 12.
            const double value = at.number(table, fallback);
            *member = desc.color ? static_cast<int>(KS50::ScriptColor(
                                       value, static_cast<std::uint32_t>(fallback), use))
                                 : KS50::ScriptInt(value, desc.low, desc.high, fallback, use);
        });
    } else if (desc.type == kVarFloat) {
        auto* member = static_cast<float*>(desc.member);
        // The second pass widens the float member to double and narrows it again, which loses
        // nothing, so an override table without the key leaves the value as it was.
        ReadSteps(current, override_table, saved, [&](const TLuaTable& table, bool first) {
            *member = static_cast<float>(
                at.number(table, first ? std::atof(desc.default_text.CStr()) : *member));
        });
    } else {
        // Whatever is neither an integer nor a float is taken for a text here, so callers may pass
        // only those three types; another type would be cast to the wrong member.
        auto* member = static_cast<TString*>(desc.member);
        ReadSteps(current, override_table, saved, [&](const TLuaTable& table, bool first) {
            *member = at.text(table, first ? desc.default_text : *member);
        });
    }
}

void ReadReference(const var_bind_desc& desc, const TString& key, TLuaTable* current,
                   TLuaTable* override_table, datatype* saved) {
    if (desc.type == kVarObject) {
        auto* ref = static_cast<obj_ref*>(desc.member);
        // Set before the tables are looked at, so the reference has its registry even when neither
        // table names an object.
        ref->registry = desc.context;
        // The declared default text is not used for references: a key the current table lacks
        // gives an empty name, and one the override table lacks keeps the name just read.
        ReadSteps(current, override_table, saved, [&](const TLuaTable& table, bool first) {
            ref->name_set(table.GetString(key.CStr(), first ? TString() : ref->name));
        });
    } else {
        auto* list = static_cast<obj_list_ref*>(desc.member);
        list->registry = desc.context;
        ReadSteps(current, override_table, saved, [&](const TLuaTable& table, bool first) {
            list->names_set(table.GetString(key.CStr(), first ? TString() : list->names));
        });
    }
}

}  // namespace

TString lua_get_suffixed_string(const TLuaTable& table, const TString& name, const char* suffix,
                                const TString& fallback) {
    return table.GetString((name + suffix).CStr(), fallback);
}

// The creator is a public field, so it can be replaced before binding; set to null, it stops nodes
// from being made while members are still filled.
var_bind_callback_table::var_bind_callback_table() : creator(&game_datatype_creator()) {}

var_bind_callback_table::~var_bind_callback_table() = default;

// Returns a pointer that the parent node owns, or null when there is no parent, no creator, or the
// creator makes nothing for the property. Callers hand the null on to ReadSteps, which then skips
// the saved text.
datatype* var_bind_callback_table::make_node(const var_bind_desc& desc, const TString& name) {
    if (node == nullptr || creator == nullptr) {
        return nullptr;
    }
    std::unique_ptr<datatype> value = creator->create(desc);
    if (!value) {
        return nullptr;
    }
    value->name = name;
    // Only ever raised here, so a creator that has already set the flag keeps it.
    if (desc.always_write) {
        value->always_write = true;
    }
    value->default_text = desc.default_text;
    value->bind(desc.member);
    // Functions and game strings do not go through ReadSteps, so their nodes get their text and id
    // here, from the current table alone.
    if (current != nullptr && desc.type == kVarFunction) {
        value->from_text(current->GetString((name + kSuffixFunctionText).CStr(), TString()));
    }
    if (current != nullptr && desc.type == kVarGameString) {
        // The cast is unchecked: a creator must answer kVarGameString with a dt_game_string or
        // with nothing.
        static_cast<dt_game_string*>(value.get())->string_id =
            current->GetString((name + kSuffixStringId).CStr(), TString());
    }
    // Taken before the move, which leaves the owning pointer empty.
    datatype* raw = value.get();
    node->add_child(std::move(value));
    return raw;
}

void var_bind_callback_table::bind(const var_bind_desc& desc, const TString& name) {
    // The node comes before the early return, so the tree gets its entry even when there is no
    // table to read; the member then stays untouched.
    datatype* saved = make_node(desc, name);
    if (current == nullptr && override_table == nullptr) {
        return;
    }
    switch (desc.type) {
        case kVarInt:
        case kVarString:
            ReadPlain(desc, lua_field(name, nullptr, 0), current, override_table, saved);
            break;
        // Named floats are stored under the name plus a suffix, while bind_index reads them by
        // bare position.
        case kVarFloat:
            ReadPlain(desc, lua_field(name, kSuffixRational, 0), current, override_table, saved);
            break;
        case kVarBool: {
            auto* member = static_cast<bool*>(desc.member);
            const lua_field at(name, nullptr, 0);
            // Only the exact default text "true" counts as true; "1" or an empty text gives false.
            ReadSteps(current, override_table, saved, [&](const TLuaTable& table, bool first) {
                *member = at.flag(table, first ? desc.default_text == "true" : *member);
            });
            break;
        }
        case kVarFunction:
            if (current != nullptr) {
                *static_cast<std::unique_ptr<KS50::TLuaFunction>*>(desc.member) =
                    current->GetFunction((name + kSuffixFunction).CStr());
            }
            break;
        case kVarGameString:
            if (current != nullptr) {
                // The member receives the looked-up text, not the id. An empty id gives an empty
                // text without a lookup, and the override table is not consulted.
                const TString id =
                    current->GetString((name + kSuffixStringId).CStr(), desc.default_text);
                *static_cast<TString*>(desc.member) = id.IsEmpty() ? TString() : game_string(id);
            }
            break;
        case kVarObjectList:
            ReadReference(desc, name + kSuffixObjectList, current, override_table, saved);
            break;
        case kVarObject:
            ReadReference(desc, name + kSuffixObject, current, override_table, saved);
            break;
        default:
            break;
    }
}

// Handles plain values and game strings; other kinds still get a nameless node, but their member
// is left alone.
void var_bind_callback_table::bind_index(const var_bind_desc& desc, int index) {
    datatype* saved = make_node(desc, TString());
    if (current == nullptr && override_table == nullptr) {
        return;
    }
    switch (desc.type) {
        case kVarInt:
        case kVarFloat:
        case kVarString:
            ReadPlain(desc, lua_field(TString(), nullptr, index), current, override_table, saved);
            break;
        case kVarGameString:
            if (current != nullptr) {
                *static_cast<TString*>(desc.member) =
                    game_string(current->GetStringAt(index, desc.default_text));
            }
            break;
        default:
            break;
    }
}

// The shared half of enter and enter_index. It takes ownership of the opened tables, saves the
// outer level and steps down, and steps back up at once if there was no child and force is off.
bool var_bind_callback_table::descend(std::unique_ptr<TLuaTable> child,
                                      std::unique_ptr<TLuaTable> override_child, dt_table* existing,
                                      const TString& name, bool named) {
    const bool found = child != nullptr;
    dt_table* childNode = existing;
    // An existing node is reused, so entering the same sub-table again does not add a second one.
    if (node != nullptr && childNode == nullptr && (found || force)) {
        auto created = std::make_unique<dt_table>();
        created->name = named ? name : TString();
        childNode = created.get();
        node->add_child(std::move(created));
    }
    // Saves the outer pointers before they change and keeps the opened tables alive. Moving the
    // level into the stack moves only the owning pointers, so the raw pointers taken from it stay
    // valid.
    level saved{current, override_table, node, std::move(child), std::move(override_child)};
    current = saved.opened_current.get();
    // With override_on off, the outer override table stays in use at the deeper level.
    if (override_on) {
        override_table = saved.opened_override.get();
    }
    node = childNode;
    stack_.push_back(std::move(saved));
    // Under force the current table may now be null: binds inside still make nodes, but read no
    // values from it.
    if (found || force) {
        return true;
    }
    leave();
    return false;
}

bool var_bind_callback_table::enter(const TString& name) {
    std::unique_ptr<TLuaTable> child = current != nullptr ? current->GetTable(name) : nullptr;
    std::unique_ptr<TLuaTable> overrideChild =
        override_on && override_table != nullptr ? override_table->GetTable(name) : nullptr;
    // A child of the same name that is not a table node counts as absent here.
    dt_table* existing =
        node != nullptr ? dynamic_cast<dt_table*>(node->child_named(name)) : nullptr;
    return descend(std::move(child), std::move(overrideChild), existing, name, true);
}

bool var_bind_callback_table::enter_index(int index) {
    std::unique_ptr<TLuaTable> child = current != nullptr ? current->GetTableAt(index) : nullptr;
    std::unique_ptr<TLuaTable> overrideChild =
        override_on && override_table != nullptr ? override_table->GetTableAt(index) : nullptr;
    dt_table* existing = node != nullptr ? dynamic_cast<dt_table*>(node->child_at(index)) : nullptr;
    return descend(std::move(child), std::move(overrideChild), existing, TString(), false);
}

void var_bind_callback_table::leave() {
    if (stack_.empty()) {
        return;
    }
    // The outer pointers are copied back before the pop, because the pop destroys the level and
    // closes the child tables the binder was using. A call with no open level does nothing.
    level& top = stack_.back();
    current = top.current;
    override_table = top.override_table;
    node = top.node;
    stack_.pop_back();
}
