/*
 * Moves bound members between C++ storage, Lua table fields and Lua source text. A creator turns a
 * binding descriptor into the matching kind of value, which fills its target through read_field
 * and renders it through append. Saving starts at write, which lets a whole tree append itself to
 * one per-thread buffer before the sink sees any of it. Most kinds first ask write_key, which
 * decides whether the value is written and supplies the indentation and key. The blocks of the
 * values are recycled through free lists, one set per thread.
 */
#include "game/model/datatype.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <charconv>
#include <string>

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "port/sanitizers.h"
#include "core/script/script_number.h"
#include "game/model/fh_wrapper.h"
#include "game/model/lua_text.h"

using KS50::TString;

namespace {

// "%d" and "%f" without the formatter: the same bytes (the C library's fixed notation with six
// decimals), several times faster, and saves and bindings format thousands of values.
constexpr int kFixedTextSize = 400;  // "%f" of the largest double

// Returns the length and adds no terminator. The longest 32-bit value, -2147483648, takes 11
// characters, so a 16-byte buffer still has room for a closing zero.
int IntText(char* text, int value) {
    return static_cast<int>(std::to_chars(text, text + 16, value).ptr - text);
}

// A zero is written without its sign: Lua 5.1 keeps one constant for 0 and -0 in a chunk, so
// a saved "-0.000000" would turn every later 0.000000 of the same save into -0 when read back.
int FixedText(char* text, double value) {
    int length = static_cast<int>(
        std::to_chars(text, text + kFixedTextSize, value, std::chars_format::fixed, 6).ptr - text);
    // Tiny negatives that round to this text lose their sign too: -0.0000001 becomes "0.000000",
    // while -0.000001 keeps its minus.
    if (length == 9 && std::memcmp(text, "-0.000000", 9) == 0) {
        std::memmove(text, text + 1, 8);
        length = 8;
    }
    return length;
}

// The saved text of a tree is built here, reused from save to save, and handed to the sink
// at once.
std::string& ScratchText() {
    // Clearing keeps the capacity, so later saves on the thread seldom allocate. All callers on a
    // thread share the buffer: a nested call would empty a text still being built, which is why
    // children use append and not write.
    static thread_local std::string text;
    text.clear();
    return text;
}

void AppendQuoted(std::string& line, const TString& text) {
    lua_append_quoted(line, text.CStr(), text.ByteLength());
}

void FinishLine(std::string& line) {
    line += ",\n";
}

}  // namespace

namespace {

// Free blocks of the value classes by size (in steps of kPoolStep bytes), one list per thread
// so that no lock is taken; a thread's blocks go back to the heap when it ends. Under the
// address sanitizer every block goes to the heap at once, so that a value used after it was
// deleted is still caught.
#if KS50_ASAN
constexpr bool kPoolBlocks = false;
#else
constexpr bool kPoolBlocks = true;
#endif
constexpr size_t kPoolStep = 16;
// Sizes round up, so class 0 stays unused and the largest pooled class is 23: 23 * 16 = 368.
constexpr size_t kPoolClasses = 24;  // blocks up to 368 bytes

// Set once the thread's pool is gone: values deleted later (by static destructors at exit)
// go straight to the heap.
thread_local bool pool_closed = false;

// While a block is free, its first bytes hold the pointer to the next one, so the lists need no
// storage beyond their heads.
struct block_pool {
    ~block_pool() {
        pool_closed = true;
        for (void*& head : free) {
            while (head != nullptr) {
                // The link lies inside the block, so it has to be read before the block is freed.
                void* next = *static_cast<void**>(head);
                ::operator delete(head);
                head = next;
            }
        }
    }
    void* free[kPoolClasses] = {};
};

thread_local block_pool pool;

// Rounds up to whole steps: 16 bytes give class 1, 17 give class 2 and 40 give class 3.
size_t PoolClass(size_t size) {
    return (size + kPoolStep - 1) / kPoolStep;
}

}  // namespace

void* datatype::operator new(size_t size) {
    const size_t kind = PoolClass(size);
    // The delete below tests the same conditions. Pooled blocks also come from the general heap,
    // so one allocated while the pool was open can still be freed there after it has closed.
    if (!kPoolBlocks || kind >= kPoolClasses || pool_closed) {
        return ::operator new(size);
    }
    void*& head = pool.free[kind];
    if (head == nullptr) {
        // The full class size is allocated, not the requested one, because the block may later
        // serve any size of its class: a request for 40 bytes gets 48.
        return ::operator new(kind* kPoolStep);
    }
    void* block = head;
    head = *static_cast<void**>(block);
    return block;
}

// The size picks the list, so it must be that of the object's real type; the virtual destructor of
// datatype provides this when a value is deleted through a base pointer.
void datatype::operator delete(void* block, size_t size) {
    const size_t kind = PoolClass(size);
    if (!kPoolBlocks || kind >= kPoolClasses || pool_closed) {
        ::operator delete(block);
        return;
    }
    *static_cast<void**>(block) = pool.free[kind];
    // The block joins the list of the thread that deletes it, whichever thread allocated it, and
    // is the first to be handed out again.
    pool.free[kind] = block;
}

int saturate_to_int(double value) {
    return KS50::SaturateToInt(value);
}

void datatype::write(fh_wrapper& sink, int indent, bool changes_only) {
    std::string& text = ScratchText();
    append(text, indent, changes_only);
    // A value that decides against being written leaves the buffer empty, and the sink is then not
    // called.
    if (!text.empty()) {
        sink.write_bytes(text.data(), static_cast<int>(text.size()));
    }
}

bool datatype::write_key(std::string& line, int indent, const char* suffix, bool changes_only) {
    // An always_write value skips the comparison with the default, so its text is not built. The
    // temporary from to_text lives until the whole call has returned, which keeps the pointer
    // valid.
    return write_key(line, indent, suffix, changes_only, always_write ? "" : to_text().CStr());
}

bool datatype::write_key(std::string& line, int indent, const char* suffix, bool changes_only,
                         const char* text) {
    if (!always_write) {
        // A full save leaves out values equal to their declared default; a changes-only save
        // leaves out those equal to their loaded text. With default "5", loaded text "7" and a
        // current value of 7, the line appears in the full save but not in the changes-only one.
        const bool wanted =
            changes_only ? is_changed() : std::strcmp(text, default_text.CStr()) != 0;
        if (!wanted) {
            return false;
        }
    }
    lua_append_tabs(line, indent);
    // An element of a list stays positional: a suffix on its empty name would make it a key.
    if (name.IsNotEmpty()) {
        // The cached key is checked against the name alone, so a value must pass the same suffix
        // at each call. Every kind here that uses write_key passes one fixed suffix.
        if (key_text_.empty() || !(key_name_ == name)) {
            key_text_.clear();
            lua_append_key(key_text_, name, suffix);
            key_name_ = name;
        }
        line += key_text_;
    }
    return true;
}

// Text that does not begin with a number gives 0, and trailing characters are ignored: "12abc"
// gives 12.
void dt_number::from_text(const TString& text) {
    *target = std::atoi(text.CStr());
}

TString dt_number::to_text() {
    char text[16];
    return TString(text, IntText(text, *target));
}

void dt_number::append(std::string& line, int indent, bool changes_only) {
    char text[16];
    // Formatted before the decision, since write_key compares this text with the default; the same
    // characters then form the line.
    text[IntText(text, *target)] = 0;
    if (write_key(line, indent, nullptr, changes_only, text)) {
        line += text;
        FinishLine(line);
    }
}

void dt_number::set_number(double x) {
    *target = KS50::ScriptInt(x, 0, name.CStr());
}

void dt_number::read_field(const KS50::TLuaTable& table, const char* key) {
    *target = KS50::ScriptInt(table.GetNumber(key, 0), 0, key);
}

void dt_rational::from_text(const TString& text) {
    *target = static_cast<float>(std::atof(text.CStr()));
}

TString dt_rational::to_text() {
    if (!std::isfinite(*target)) {
        char text[16];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(*target));
        return TString(text);
    }
    char text[kFixedTextSize];
    return TString(text, FixedText(text, *target));
}

void dt_rational::append(std::string& line, int indent, bool changes_only) {
    const bool finite = std::isfinite(*target);
    char text[kFixedTextSize];
    if (finite) {
        text[FixedText(text, *target)] = 0;
    } else {
        std::snprintf(text, sizeof text, "%f", static_cast<double>(*target));
    }
    if (write_key(line, indent, kSuffixRational, changes_only, text)) {
        // The "%f" text of an infinity or NaN would be a plain name in Lua source, so it serves
        // only the comparison and lua_append_float writes the value.
        if (finite) {
            line += text;
        } else {
            lua_append_float(line, *target);
        }
        FinishLine(line);
    }
}

void dt_rational::read_field(const KS50::TLuaTable& table, const char* key) {
    *target = static_cast<float>(table.GetNumber(key, 0));
}

void dt_string::append(std::string& line, int indent, bool changes_only) {
    // An emptied text is written as "" only when the text read at binding was not empty: left
    // out, it would read back as that text. An element with no text at all is never written.
    if (target->IsEmpty() && loaded_text.IsEmpty()) {
        return;
    }
    if (write_key(line, indent, nullptr, changes_only, target->CStr())) {
        AppendQuoted(line, *target);
        FinishLine(line);
    }
}

void dt_string::read_field(const KS50::TLuaTable& table, const char* key) {
    *target = table.GetString(key, TString());
}

// Exactly these three spellings count as true; "1", "tRUE" and an empty text give false.
void dt_bool::from_text(const TString& text) {
    *target = text == "true" || text == "True" || text == "TRUE";
}

TString dt_bool::to_text() {
    // Shared texts: every bound flag takes its loaded text from here.
    static const TString kTrue("true");
    static const TString kFalse("false");
    return *target ? kTrue : kFalse;
}

void dt_bool::append(std::string& line, int indent, bool changes_only) {
    const char* text = *target ? "true" : "false";
    if (write_key(line, indent, nullptr, changes_only, text)) {
        line += text;
        FinishLine(line);
    }
}

void dt_bool::read_field(const KS50::TLuaTable& table, const char* key) {
    *target = table.GetBool(key, false);
}

// The constructor sets always_write, so the braces appear even when no child has anything to
// write. Each child applies changes_only for itself.
void dt_table::append(std::string& out, int indent, bool changes_only) {
    if (!write_key(out, indent, nullptr, changes_only)) {
        return;
    }
    out += "{\n";
    for (const auto& [childName, child] : named_) {
        if (child != nullptr) {
            child->append(out, indent + 1, changes_only);
        }
    }
    // Unnamed children carry no key, so Lua numbers them by their order in the text; they must be
    // written in list order.
    for (datatype* child : indexed_) {
        child->append(out, indent + 1, changes_only);
    }
    lua_append_tabs(out, indent);
    // A nested table is a field of its parent and needs the comma; the outermost one, at indent 0,
    // stands alone.
    out += indent > 0 ? "},\n" : "}\n";
}

// Clears the children before forgetting them, so nested tables are emptied as well, borrowed ones
// included. Nothing is deleted: owned_ is left as it is, and owned values live as long as this
// table.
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

namespace {

// An entity's table holds a few dozen values: room for them at once spares the small steps.
constexpr size_t kFirstChildren = 32;

}  // namespace

int dt_table::add_child(std::unique_ptr<datatype> child) {
    // Taken before the move below empties the unique_ptr.
    datatype* raw = child.get();
    if (owned_.empty()) {
        owned_.reserve(kFirstChildren);
    }
    // Ownership is kept apart from the lookup lists, so a child later replaced under its name
    // stays alive here and pointers to it remain valid until the table is destroyed.
    owned_.push_back(std::move(child));
    return add_child_borrowed(raw);
}

int dt_table::add_child_borrowed(datatype* child) {
    if (child->name.IsNotEmpty()) {
        const TString& key = child->name;
        if (named_.empty()) {
            named_.reserve(kFirstChildren);
        }
        // Names that arrive in order skip the search: after "a" and "c", "d" goes straight to the
        // end, while "b" has to be placed by the binary search below.
        if (named_.empty() || named_.back().first < key) {
            named_.emplace_back(key, child);
            return 0;
        }
        auto at = std::lower_bound(
            named_.begin(), named_.end(), key,
            [](const auto& entry, const TString& name) { return entry.first < name; });
        // The search stops at the first entry not below the key. If the key is not below that
        // entry either, the names are equal and the entry is replaced; otherwise the key goes in
        // front of it, which keeps the list sorted.
        if (at != named_.end() && !(key < at->first)) {
            at->second = child;
        } else {
            named_.emplace(at, key, child);
        }
        return 0;
    }
    indexed_.push_back(child);
    // Taken after the push, so the first child gets 1, as in Lua. A child borrowed by a second
    // table has its index overwritten with its place there.
    child->index = static_cast<int>(indexed_.size());
    return child->index;
}

// The binary search depends on the name order that add_child_borrowed keeps; an absent name gives
// null.
datatype* dt_table::child_named(const TString& childName) const {
    auto at =
        std::lower_bound(named_.begin(), named_.end(), childName,
                         [](const auto& entry, const TString& name) { return entry.first < name; });
    return at != named_.end() && !(childName < at->first) ? at->second : nullptr;
}

// Counts from 1, matching the index given by add_child; 0, negative numbers and those past the end
// give null.
datatype* dt_table::child_at(int n) const {
    return n >= 1 && n <= static_cast<int>(indexed_.size()) ? indexed_[n - 1] : nullptr;
}

void dt_table::clear_children() {
    named_.clear();
    indexed_.clear();
}

dt_function::~dt_function() = default;

// The number itself is ignored: any value drops the bound function.
void dt_function::set_number(double) {
    if (slot != nullptr) {
        slot->reset();
    }
}

void dt_function::rebind(void* address) {
    auto* other = static_cast<slot_type*>(address);
    // The function has a single owner, so it is moved and the old slot ends up empty. A value not
    // bound before just takes the new address and leaves the function there untouched.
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

// The source goes out twice: quoted under one key, then as code inside a function under another.
// write_key is not consulted, so the default text and always_write play no part; an empty source
// or a changes-only save writes nothing.
void dt_function::append(std::string& line, int indent, bool changes_only) {
    if (source.IsEmpty() || changes_only) {
        return;
    }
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
    // Only "\r\n" splits the source, so a lone "\n" stays inside its piece. "a\r\nb" gives two
    // indented lines, and whatever follows the last pair, even nothing, forms the final line.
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
}

// Saves the identifier, not the text in the target. The constructor sets always_write, so the line
// appears in both kinds of save.
void dt_game_string::append(std::string& line, int indent, bool changes_only) {
    if (write_key(line, indent, kSuffixStringId, changes_only)) {
        AppendQuoted(line, string_id);
        FinishLine(line);
    }
}

void dt_object::from_text(const TString& text) {
    if (target != nullptr) {
        target->name_set(text);
    }
}

// The name is read from the bound reference at each call; without one the text is empty.
TString dt_object::to_text() {
    return target != nullptr ? target->name : TString();
}

void dt_object::append(std::string& line, int indent, bool changes_only) {
    if (write_key(line, indent, kSuffixObject, changes_only)) {
        AppendQuoted(line, to_text());
        FinishLine(line);
    }
}

// Only a reference that is already bound receives the registry. bind passes nothing on, so a
// reference bound later needs another call to get it.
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

void dt_objlist::append(std::string& line, int indent, bool changes_only) {
    if (write_key(line, indent, kSuffixObjectList, changes_only)) {
        AppendQuoted(line, to_text());
        FinishLine(line);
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

// Assigning to the slot deletes the table it held before. This kind has no append of its own, so
// it adds nothing to a save.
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
        // An unknown code gives null, not a substitute kind, so the result has to be checked
        // before use.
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
            // Returns directly because the base may give null, which the set_context call below
            // could not take. Only the two object kinds reach that call.
            return datatype_creator::create(desc);
    }
    value->set_context(desc.context);
    return value;
}

datatype_creator_somnar& game_datatype_creator() {
    // Built at the first call, so it is ready even for static initialisers that run early; it
    // holds no state of its own.
    static datatype_creator_somnar creator;
    return creator;
}
