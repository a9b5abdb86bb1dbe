/*
 * Finds objects by name, where one name may be in use in several contexts. add refuses a second
 * entry for the same name and context and reports that with false.
 */
#include "game/flow/object_registry.h"

#include "game/model/entity.h"

bool object_registry::add(const void* ctx, entity* object) {
    auto range = entries_.equal_range(object->name);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.context == ctx) {
            return false;
        }
    }
    entries_.emplace(object->name, entry{ctx, object});
    return true;
}

// Walks the whole registry comparing pointers, so an object entered under several contexts, or
// renamed since, goes completely.
void object_registry::remove_object(entity* object) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        it = it->second.object == object ? entries_.erase(it) : std::next(it);
    }
}

entity* object_map_find(const object_registry* registry, const void* context,
                        const KS50::TString& name) {
    if (registry == nullptr) {
        return nullptr;
    }
    auto range = registry->entries_.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        // A null context matches the first entry of the name, whatever its context.
        if (context == nullptr || it->second.context == context) {
            return it->second.object;
        }
    }
    return nullptr;
}
