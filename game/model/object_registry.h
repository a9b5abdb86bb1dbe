// The board's registry of scene objects by name. An entry is unique per (name, context); the
// context is the scene record the object belongs to (null for the scene item list). Lookups
// take the registry's current context, so two scenes may hold objects of the same name.
#pragma once

#include <map>
#include <vector>

#include "core/text/string.h"

class entity;

class object_registry {
public:
    // Registers the object under its own name and the given context; a second object for the
    // same (name, context) is refused.
    bool add(const void* context, entity* object);
    void remove_object(entity* object);

    const void* context = nullptr;  // the current scene's record

private:
    friend entity* object_map_find(const object_registry*, const void*, const KS50::TString&);
    struct entry {
        const void* context;
        entity* object;
    };
    std::multimap<KS50::TString, entry> entries_;
};

// The first object registered under the name whose context matches (a null context matches
// every entry); null when there is none or no registry.
entity* object_map_find(const object_registry* registry, const void* context,
                        const KS50::TString& name);

// Resolves a text of names separated by spaces: clears the list and appends, word by word, the
// object each names in the registry's current context. True only when every word was found.
bool resolve_name_list(const KS50::TString& names, std::vector<entity*>& list,
                       const object_registry* registry);
