// The table binder: the visitor that fills declared properties from Lua tables (falling back
// to the declared defaults), lets an optional second table override them, and records beside
// them the saved-state tree of typed values that the save format writes.
#pragma once

#include <memory>
#include <vector>

#include "game/model/var_bind.h"

class datatype;
class datatype_creator;
class dt_table;

class var_bind_callback_table : public var_bind_callback {
public:
    var_bind_callback_table();
    ~var_bind_callback_table() override;

    void bind_index(const var_bind_desc& desc, int index) override;
    void bind(const var_bind_desc& desc, const KS50::TString& name) override;
    bool enter_index(int index) override;
    bool enter(const KS50::TString& name) override;
    void leave() override;
    bool get_mode() override { return force; }

    // Set by the user before a declaration; these stay the user's.
    KS50::TLuaTable* current = nullptr;
    KS50::TLuaTable* override_table = nullptr;
    // The override table's sub-tables open and close with the current table's.
    bool override_on = false;
    dt_table* node = nullptr;
    datatype_creator* creator;
    // Enter sub-tables and keep their saved-state nodes even where the values lack them.
    bool force = false;

private:
    struct level {
        KS50::TLuaTable* current;
        KS50::TLuaTable* override_table;
        dt_table* node;
        std::unique_ptr<KS50::TLuaTable> opened_current;
        std::unique_ptr<KS50::TLuaTable> opened_override;
    };

    datatype* make_node(const var_bind_desc& desc, const KS50::TString& name);
    bool descend(std::unique_ptr<KS50::TLuaTable> child,
                 std::unique_ptr<KS50::TLuaTable> override_child, dt_table* existing,
                 const KS50::TString& name, bool named);

    std::vector<level> stack_;
};
