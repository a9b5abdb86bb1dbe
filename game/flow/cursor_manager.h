// The game's mouse pointers: a set of pointer images by id, one of which follows the mouse.
// Pointer id 1 is the system's own pointer and 0 none. One instance per process.
#pragma once

#include <map>

#include "core/text/string.h"

class cursor_manager {
public:
    static constexpr const char* kConfigFile = "misc/pointers/cursor_conf.lua";
    static constexpr int kSystemPointer = 1;

    virtual ~cursor_manager() = default;
    static cursor_manager& get();

    virtual void update() {}
    void set_cursor(int id) { current_ = id; }
    // Selects the pointer of that name from the configuration; an unknown name leaves the
    // pointer as it is.
    void set_cursor_by_name(const KS50::TString& name);
    void name_set(const KS50::TString& name, int id) { names_[name] = id; }
    int current() const { return current_; }

private:
    std::map<KS50::TString, int> names_;
    int current_ = kSystemPointer;
};
