// Finding game files under the folder prefixes: a scene's pictures, sounds and scripts are
// named without their folder and found in whichever enabled folder holds them, tried in slot
// order. While no slot is enabled (before start-up reserves them, or once all are given back),
// a name is looked up as it is.
#pragma once

#include <vector>

#include "core/text/string.h"

class path_helper {
public:
    struct slot {
        bool enabled = true;
        KS50::TString prefix;
    };

    // Reserves the default slot, with the empty prefix.
    static void init();
    // The 1-based index of a new enabled slot with an empty prefix: the first cleared slot
    // again, else a new one at the end.
    static int folder_add();
    // Index 0 or past the list does nothing.
    static void folder_set(int index, const KS50::TString& prefix);
    // Disables the slot: its prefix is no longer tried and the slot can be handed out again.
    static void folder_clear(int index);
    // The first enabled prefix plus the name that names an existing file; empty text (and a
    // line on "path_helper") when none does.
    static KS50::TString find(const KS50::TString& name);
    // Drops every slot (tests, and the end of the run).
    static void reset();

    static int default_slot() { return default_slot_; }
    static const std::vector<slot>& folders() { return slots(); }

private:
    static std::vector<slot>& slots();
    static int default_slot_;
};
