// The game's mouse pointers: a set of pointer images by id, one of which follows the mouse.
// Pointer id 1 is the system's own pointer and 0 none. One instance per process.
#pragma once

#include <map>

#include "core/text/string.h"

namespace KS50 {
class TScript;
}

class cursor_manager {
public:
    static constexpr const char* kConfigFile = "misc/pointers/cursor_conf.lua";
    static constexpr int kNoPointer = 0;
    static constexpr int kSystemPointer = 1;
    static constexpr int kFirstImage = 2;

    virtual ~cursor_manager() = default;
    static cursor_manager& get();

    virtual void update() {}
    // Reads the pointer names of the configuration's table `pointers` (entry i names pointer
    // i, from 2 on) in the script.
    void load_conf(KS50::TScript& script);
    void set_cursor(int id) { current_ = id; }
    // Selects the pointer of that name; an unknown name selects none (id 0) and is kept so.
    void set_cursor_by_name(const KS50::TString& name);
    void name_set(const KS50::TString& name, int id) { names_[name] = id; }
    int current() const { return current_; }

private:
    std::map<KS50::TString, int> names_;
    int current_ = kSystemPointer;
};
