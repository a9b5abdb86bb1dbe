// References to scene objects by name, resolved lazily in the board's object registry: the
// member kinds that object properties and object arguments of messages bind to. A reference
// never owns its target.
#pragma once

#include <vector>

#include "core/text/string.h"

class entity;
class object_registry;

class obj_ref {
public:
    void reset();
    void name_set(const KS50::TString& name);
    void resolve();
    // Resolves again while no target is cached, so an object registered later is found.
    entity* get();

    entity* target = nullptr;
    object_registry* registry = nullptr;
    KS50::TString name;
};

class obj_list_ref {
public:
    void names_set(const KS50::TString& names);
    // Cuts the names at single spaces (empty names skipped) and looks each one up.
    void resolve();
    bool contains(entity* object);

    bool found = false;
    object_registry* registry = nullptr;
    std::vector<entity*> targets;
    KS50::TString names;  // separated by single spaces
};
