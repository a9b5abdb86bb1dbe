// The board's registry of scene objects by name. An entry is unique per (name, context); the
// context is the scene record the object belongs to (null for the scene item list). A lookup
// asks each object registered under the name whether it answers for the context
// (`entity::matches`): a scene object answers for its own scene, an item for every scene, so
// two scenes may hold objects of the same name.
#pragma once

#include <map>
#include <vector>

#include "core/text/string.h"

class entity;

class object_registry {
public:
    // Registers the object under its own name and the given context; a second object for the
    // same (name, context) is refused (false), the first keeps the entry.
    bool add(const void* context, entity* object);
    // Erases the first entry under the name whose object answers for the context.
    void remove(const void* context, const KS50::TString& name);
    // Erases every entry of this very object (never another one of its name).
    void remove_object(const entity* object);
    size_t size() const { return entries_.size(); }

    const void* context = nullptr;  // the current scene's record

private:
    friend entity* object_map_find(const object_registry*, const void*, const KS50::TString&);
    struct entry {
        const void* context;
        entity* object;
    };
    std::multimap<KS50::TString, entry> entries_;
};

// The first object registered under the name that answers for the context (no context: any
// object of the name); null when there is none or no registry.
entity* object_map_find(const object_registry* registry, const void* context,
                        const KS50::TString& name);

// Resolves a text of names separated by spaces: clears the list and appends, word by word, the
// object each names in the registry's current context. True only when every word was found.
bool resolve_name_list(const KS50::TString& names, std::vector<entity*>& list,
                       const object_registry* registry);
