#include "game/model/datatype.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "game/model/fh_wrapper.h"
#include "game/model/lua_text.h"

using KS50::TString;

namespace {

TString FromBuffer(const char* format, double value) {
    char text[400];
    std::snprintf(text, sizeof text, format, value);
    return TString(text);
}

// One line of saved text is built here and handed to the sink at once. A table writes its own
// line before its children start theirs, so one buffer serves the whole tree.
std::string& ScratchLine() {
    static thread_local std::string line;
    line.clear();
    return line;
}

void AppendQuoted(std::string& line, const TString& text) {
    lua_append_quoted(line, text.CStr(), text.ByteLength());
}

void FinishLine(fh_wrapper& sink, std::string& line) {
    line += ",\n";
    sink.write(line.c_str());
}

}  // namespace

int saturate_to_int(double value) {
    return KS50::SaturateToInt(value);
}

void datatype::write(fh_wrapper&, int, bool) {}

bool datatype::write_key(std::string& line, int indent, const char* suffix, bool changes_only) {
    return write_key(line, indent, suffix, changes_only, always_write ? "" : to_text().CStr());
}

bool datatype::write_key(std::string& line, int indent, const char* suffix, bool changes_only,
                         const char* text) {
    if (!always_write) {
        const bool wanted =
            changes_only ? is_changed() : std::strcmp(text, default_text.CStr()) != 0;
        if (!wanted) {
            return false;
        }
    }
    lua_append_tabs(line, indent);
    // An element of a list stays positional: a suffix on its empty name would make it a key.
    if (name.IsNotEmpty()) {
        if (key_text_.empty() || !(key_name_ == name)) {
            key_text_.clear();
            lua_append_key(key_text_, name, suffix);
            key_name_ = name;
        }
        line += key_text_;
    }
    return true;
}

void dt_number::from_text(const TString& text) {
    *target = std::atoi(text.CStr());
}

TString dt_number::to_text() {
    char text[16];
    std::snprintf(text, sizeof text, "%i", *target);
    return TString(text);
}

void dt_number::write(fh_wrapper& sink, int indent, bool changes_only) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", *target);
    std::string& line = ScratchLine();
    if (write_key(line, indent, nullptr, changes_only, text)) {
        line += text;
        FinishLine(sink, line);
    }
}

void dt_number::read_field(const KS50::TLuaTable& table, const char* key) {
    *target = saturate_to_int(table.GetNumber(key, 0));
}

void dt_rational::from_text(const TString& text) {
    *target = static_cast<float>(std::atof(text.CStr()));
}

TString dt_rational::to_text() {
    return FromBuffer("%f", *target);
}

void dt_rational::write(fh_wrapper& sink, int indent, bool changes_only) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(*target));
    std::string& line = ScratchLine();
    if (write_key(line, indent, kSuffixRational, changes_only, text)) {
        if (std::isfinite(*target)) {
            line += text;
        } else {
            lua_append_float(line, *target);
        }
        FinishLine(sink, line);
    }
}

void dt_rational::read_field(const KS50::TLuaTable& table, const char* key) {
    *target = static_cast<float>(table.GetNumber(key, 0));
}

void dt_string::write(fh_wrapper& sink, int indent, bool changes_only) {
    std::string& line = ScratchLine();
    if (target->IsNotEmpty() && write_key(line, indent, nullptr, changes_only, target->CStr())) {
        AppendQuoted(line, *target);
        FinishLine(sink, line);
    }
}

void dt_string::read_field(const KS50::TLuaTable& table, const char* key) {
    *target = table.GetString(key, TString());
}

void dt_bool::from_text(const TString& text) {
    *target = text == "true" || text == "True" || text == "TRUE";
}

void dt_bool::write(fh_wrapper& sink, int indent, bool changes_only) {
    const char* text = *target ? "true" : "false";
    std::string& line = ScratchLine();
    if (write_key(line, indent, nullptr, changes_only, text)) {
        line += text;
        FinishLine(sink, line);
    }
}

void dt_bool::read_field(const KS50::TLuaTable& table, const char* key) {
    *target = table.GetBool(key, false);
}

void dt_table::write(fh_wrapper& sink, int indent, bool changes_only) {
    std::string& line = ScratchLine();
    if (!write_key(line, indent, nullptr, changes_only)) {
        return;
    }
    line += "{\n";
    sink.write(line.c_str());
    for (const auto& [childName, child] : named_) {
        if (child != nullptr) {
            child->write(sink, indent + 1, changes_only);
        }
    }
    for (datatype* child : indexed_) {
        child->write(sink, indent + 1, changes_only);
    }
    std::string& closing = ScratchLine();
    lua_append_tabs(closing, indent);
    closing += indent > 0 ? "},\n" : "}\n";
    sink.write(closing.c_str());
}

void dt_table::clear() {
    for (const auto& [childName, child] : named_) {
        if (child != nullptr) {
            child->clear();
        }
    }
    for (datatype* child : indexed_) {
        child->clear();
    }
    named_.clear();
    indexed_.clear();
}

int dt_table::add_child(std::unique_ptr<datatype> child) {
    datatype* raw = child.get();
    owned_.push_back(std::move(child));
    return add_child_borrowed(raw);
}

int dt_table::add_child_borrowed(datatype* child) {
    if (child->name.IsNotEmpty()) {
        named_[child->name] = child;
        return 0;
    }
    indexed_.push_back(child);
    child->index = static_cast<int>(indexed_.size());
    return child->index;
}

datatype* dt_table::child_named(const TString& childName) const {
    auto it = named_.find(childName);
    return it == named_.end() ? nullptr : it->second;
}

datatype* dt_table::child_at(int n) const {
    return n >= 1 && n <= static_cast<int>(indexed_.size()) ? indexed_[n - 1] : nullptr;
}

void dt_table::clear_children() {
    named_.clear();
    indexed_.clear();
}

dt_function::~dt_function() = default;

void dt_function::set_number(double) {
    if (slot != nullptr) {
        slot->reset();
    }
}

void dt_function::rebind(void* address) {
    auto* other = static_cast<slot_type*>(address);
    if (slot != nullptr && slot != other) {
        *other = std::move(*slot);
    }
    slot = other;
}

void dt_function::read_field(const KS50::TLuaTable& table, const char* key) {
    if (slot != nullptr) {
        *slot = table.GetFunction(key);
    }
}

void dt_function::write(fh_wrapper& sink, int indent, bool changes_only) {
    if (source.IsEmpty() || changes_only) {
        return;
    }
    std::string& line = ScratchLine();
    lua_append_tabs(line, indent);
    if (name.IsNotEmpty()) {
        lua_append_key(line, name, kSuffixFunctionText);
    }
    AppendQuoted(line, source);
    line += ",\n";
    lua_append_tabs(line, indent);
    if (name.IsNotEmpty()) {
        lua_append_key(line, name, kSuffixFunction);
    }
    line += "\n";
    lua_append_tabs(line, indent + 1);
    line += "function()\n";
    const std::string text(source.CStr(), source.ByteLength());
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\r\n", start);
        lua_append_tabs(line, indent + 2);
        line.append(text, start, end == std::string::npos ? std::string::npos : end - start);
        line += "\n";
        if (end == std::string::npos) {
            break;
        }
        start = end + 2;
    }
    lua_append_tabs(line, indent + 1);
    line += "end,\n";
    sink.write(line.c_str());
}

void dt_game_string::write(fh_wrapper& sink, int indent, bool changes_only) {
    std::string& line = ScratchLine();
    if (write_key(line, indent, kSuffixStringId, changes_only)) {
        AppendQuoted(line, string_id);
        FinishLine(sink, line);
    }
}

void dt_object::from_text(const TString& text) {
    if (target != nullptr) {
        target->name_set(text);
    }
}

TString dt_object::to_text() {
    return target != nullptr ? target->name : TString();
}

void dt_object::write(fh_wrapper& sink, int indent, bool changes_only) {
    std::string& line = ScratchLine();
    if (write_key(line, indent, kSuffixObject, changes_only)) {
        AppendQuoted(line, to_text());
        FinishLine(sink, line);
    }
}

void dt_object::set_context(object_registry* registry) {
    context = registry;
    if (target != nullptr) {
        target->registry = registry;
    }
}

void dt_object::read_field(const KS50::TLuaTable& table, const char* key) {
    from_text(table.GetString(key, TString()));
}

void dt_objlist::from_text(const TString& text) {
    if (target != nullptr) {
        target->names_set(text);
    }
}

TString dt_objlist::to_text() {
    return target != nullptr ? target->names : TString();
}

void dt_objlist::write(fh_wrapper& sink, int indent, bool changes_only) {
    std::string& line = ScratchLine();
    if (write_key(line, indent, kSuffixObjectList, changes_only)) {
        AppendQuoted(line, to_text());
        FinishLine(sink, line);
    }
}

void dt_objlist::rebind(void* address) {
    if (target != nullptr) {
        *target = *static_cast<obj_list_ref*>(address);
    }
}

void dt_objlist::set_context(object_registry* registry) {
    context = registry;
    if (target != nullptr) {
        target->registry = registry;
    }
}

void dt_objlist::read_field(const KS50::TLuaTable& table, const char* key) {
    from_text(table.GetString(key, TString()));
}

void dt_dummy_tluatable::read_field(const KS50::TLuaTable& table, const char* key) {
    if (target != nullptr) {
        *target = table.GetTable(key);
    }
}

std::unique_ptr<datatype> datatype_creator::create(const var_bind_desc& desc) {
    switch (desc.type) {
        case kVarInt:
            return std::make_unique<dt_number>();
        case kVarFloat:
            return std::make_unique<dt_rational>();
        case kVarString:
            return std::make_unique<dt_string>();
        case kVarBool:
            return std::make_unique<dt_bool>();
        case kVarTable:
            return std::make_unique<dt_table>();
        case kVarFunction:
            return std::make_unique<dt_function>();
        case kVarGameString:
            return std::make_unique<dt_game_string>();
        default:
            return nullptr;
    }
}

std::unique_ptr<datatype> datatype_creator_somnar::create(const var_bind_desc& desc) {
    std::unique_ptr<datatype> value;
    switch (desc.type) {
        case kVarObjectList:
            value = std::make_unique<dt_objlist>();
            break;
        case kVarObject:
            value = std::make_unique<dt_object>();
            break;
        case kVarLuaTable:
            return std::make_unique<dt_dummy_tluatable>();
        default:
            return datatype_creator::create(desc);
    }
    value->set_context(desc.context);
    return value;
}

datatype_creator_somnar& game_datatype_creator() {
    static datatype_creator_somnar creator;
    return creator;
}
