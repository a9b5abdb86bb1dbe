// Typed property values: the one way a value moves between a member of an entity or a script
// message and Lua. Each value knows its name, its declared default, its text as first loaded
// and the member it is bound to; it reads the member from a Lua table field, converts it to
// and from text, and writes itself as a line of Lua source (the save format). A value starts
// bound to its own storage, so a loose value or a message argument works without a member.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/text/string.h"
#include "game/model/obj_ref.h"
#include "game/model/var_bind.h"

class fh_wrapper;

namespace KS50 {
class TLuaFunction;
class TLuaTable;
}  // namespace KS50

// A float as a 32-bit integer: truncated toward zero, saturated at the ends, NaN as 0.
int saturate_to_int(double value);

class datatype {
public:
    datatype() = default;
    virtual ~datatype() = default;
    // Values come and go by the thousand with every saved-state tree; their blocks are kept
    // for the next tree instead of going back to the general heap.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
    datatype(const datatype&) = delete;
    datatype& operator=(const datatype&) = delete;

    virtual void from_text(const KS50::TString&) {}
    virtual KS50::TString to_text() { return KS50::TString(); }
    virtual void set_number(double) {}
    virtual double get_number() { return 0; }
    // Writes the value's line (a table: its lines) to the sink in one piece.
    virtual void write(fh_wrapper& sink, int indent, bool changes_only);
    // The same text appended to `out`: each kind writes through this, so a table builds the
    // whole tree in one buffer instead of handing the sink a line at a time.
    virtual void append(std::string&, int, bool) {}
    virtual bool is_changed() { return to_text() != loaded_text; }
    virtual void bind(void*) {}
    virtual void rebind(void*) {}
    virtual void clear() {}
    virtual void set_context(object_registry*) {}
    virtual void read_field(const KS50::TLuaTable&, const char*) {}
    virtual const char* type_name() const { return "datatype"; }

    KS50::TString loaded_text;
    KS50::TString name;
    int index = -1;
    KS50::TString default_text;
    bool always_write = false;

protected:
    // Decides whether the value is written and, when it is, starts `line` with the TABs and
    // the key (the name with the suffix; nothing for an unnamed element). False: nothing is
    // to be written.
    bool write_key(std::string& line, int indent, const char* suffix, bool changes_only);
    // The same when the caller has the value's text at hand already.
    bool write_key(std::string& line, int indent, const char* suffix, bool changes_only,
                   const char* text);

private:
    // The key as last written, kept while the name stays the same: a saved tree is written
    // many times with the same names.
    KS50::TString key_name_;
    std::string key_text_;
};

// The scalar kinds: own storage until bound, moved along by rebind.
template <typename T>
class dt_scalar : public datatype {
public:
    void bind(void* address) override { target = static_cast<T*>(address); }
    void rebind(void* address) override {
        *static_cast<T*>(address) = *target;
        bind(address);
    }
    T value{};
    T* target = &value;
};

class dt_number : public dt_scalar<int> {
public:
    void from_text(const KS50::TString& text) override;
    KS50::TString to_text() override;
    void set_number(double x) override;
    double get_number() override { return *target; }
    void append(std::string& out, int indent, bool changes_only) override;
    void read_field(const KS50::TLuaTable& table, const char* key) override;
    const char* type_name() const override { return "dt_number"; }
};

class dt_rational : public dt_scalar<float> {
public:
    void from_text(const KS50::TString& text) override;
    KS50::TString to_text() override;
    void set_number(double x) override { *target = static_cast<float>(x); }
    double get_number() override { return *target; }
    void append(std::string& out, int indent, bool changes_only) override;
    void read_field(const KS50::TLuaTable& table, const char* key) override;
    const char* type_name() const override { return "dt_rational"; }
};

class dt_string : public dt_scalar<KS50::TString> {
public:
    void from_text(const KS50::TString& text) override { *target = text; }
    KS50::TString to_text() override { return *target; }
    void append(std::string& out, int indent, bool changes_only) override;
    void read_field(const KS50::TLuaTable& table, const char* key) override;
    const char* type_name() const override { return "dt_string"; }
};

class dt_bool : public dt_scalar<bool> {
public:
    void from_text(const KS50::TString& text) override;
    KS50::TString to_text() override;
    void set_number(double x) override { *target = x != 0; }
    double get_number() override { return *target ? 1.0 : 0.0; }
    void append(std::string& out, int indent, bool changes_only) override;
    void read_field(const KS50::TLuaTable& table, const char* key) override;
    const char* type_name() const override { return "dt_bool"; }
};

// A node of the saved-state tree: named children in name order, unnamed ones in the order
// added. Ownership is explicit: the table deletes exactly the children it was given to own,
// also those replaced under their name or dropped by clear_children.
class dt_table : public datatype {
public:
    dt_table() { always_write = true; }
    void append(std::string& out, int indent, bool changes_only) override;
    bool is_changed() override { return true; }
    void clear() override;
    const char* type_name() const override { return "dt_table"; }

    // A named child replaces the entry of its name; an unnamed one is appended and gets the
    // list's new length as its index. Returns that index, or 0 for a named child.
    int add_child(std::unique_ptr<datatype> child);
    // The same for a child that another table owns.
    int add_child_borrowed(datatype* child);
    datatype* child_named(const KS50::TString& name) const;
    datatype* child_at(int n) const;
    // Forgets every entry without deleting or clearing anything.
    void clear_children();

    size_t named_count() const { return named_.size(); }
    size_t indexed_count() const { return indexed_.size(); }

private:
    // Sorted by name; names mostly arrive in order, so adding is an append.
    std::vector<std::pair<KS50::TString, datatype*>> named_;
    std::vector<datatype*> indexed_;
    std::vector<std::unique_ptr<datatype>> owned_;
};

class dt_function : public datatype {
public:
    using slot_type = std::unique_ptr<KS50::TLuaFunction>;

    ~dt_function() override;
    void from_text(const KS50::TString& text) override { source = text; }
    KS50::TString to_text() override { return source; }
    void set_number(double) override;
    void append(std::string& out, int indent, bool changes_only) override;
    void bind(void* address) override { slot = static_cast<slot_type*>(address); }
    void rebind(void* address) override;
    void read_field(const KS50::TLuaTable& table, const char* key) override;
    const char* type_name() const override { return "dt_function"; }

    KS50::TString source;
    slot_type* slot = nullptr;
};

class dt_game_string : public dt_scalar<KS50::TString> {
public:
    dt_game_string() { always_write = true; }
    void from_text(const KS50::TString& text) override { *target = text; }
    bool is_changed() override { return true; }
    void rebind(void* address) override { bind(address); }
    void append(std::string& out, int indent, bool changes_only) override;
    const char* type_name() const override { return "dt_game_string"; }

    KS50::TString string_id;
};

class dt_object : public datatype {
public:
    void from_text(const KS50::TString& text) override;
    KS50::TString to_text() override;
    void append(std::string& out, int indent, bool changes_only) override;
    void bind(void* address) override { target = static_cast<obj_ref*>(address); }
    void set_context(object_registry* context) override;
    void read_field(const KS50::TLuaTable& table, const char* key) override;
    const char* type_name() const override { return "dt_object"; }

    obj_ref* target = nullptr;
    object_registry* context = nullptr;
};

class dt_objlist : public datatype {
public:
    void from_text(const KS50::TString& text) override;
    KS50::TString to_text() override;
    void append(std::string& out, int indent, bool changes_only) override;
    void bind(void* address) override { target = static_cast<obj_list_ref*>(address); }
    void rebind(void* address) override;
    void set_context(object_registry* context) override;
    void read_field(const KS50::TLuaTable& table, const char* key) override;
    const char* type_name() const override { return "dt_objlist"; }

    obj_list_ref* target = nullptr;
    object_registry* context = nullptr;
};

class dt_dummy_tluatable : public datatype {
public:
    using slot_type = std::unique_ptr<KS50::TLuaTable>;

    void bind(void* address) override { target = static_cast<slot_type*>(address); }
    void read_field(const KS50::TLuaTable& table, const char* key) override;

    slot_type* target = nullptr;
};

class datatype_creator {
public:
    virtual ~datatype_creator() = default;
    // A new value of the descriptor's kind (codes 1 to 7), or null.
    virtual std::unique_ptr<datatype> create(const var_bind_desc& desc);
};

// Adds the object kinds (8, 9, with the descriptor's context) and raw Lua tables (10).
class datatype_creator_somnar : public datatype_creator {
public:
    std::unique_ptr<datatype> create(const var_bind_desc& desc) override;
};

// The one creator that the binder and the messages use.
datatype_creator_somnar& game_datatype_creator();
