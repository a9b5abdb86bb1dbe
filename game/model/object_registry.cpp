/*
 * Maps names to scene objects, allowing one name in several contexts. add files an object under
 * the name it has at that moment; lookups and removals start from the name and then narrow by
 * context or by object. resolve_name_list builds on object_map_find to turn a text of names into a
 * list of objects.
 */
#include "game/model/object_registry.h"

#include "game/model/entity.h"
#include "game/model/string_helpers.h"

bool object_registry::add(const void* ctx, entity* object) {
    auto range = entries_.equal_range(object->name);
    for (auto it = range.first; it != range.second; ++it) {
        // Only the same name in the same context is refused; the entry already there stays.
        if (it->second.context == ctx) {
            return false;
        }
    }
    entries_.emplace(object->name, entry{ctx, object});
    return true;
}

void object_registry::remove(const void* ctx, const KS50::TString& name) {
    auto range = entries_.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        // A null context accepts whichever entry of that name comes first. At most one entry goes,
        // and the return is needed because erasing invalidates the iterator.
        if (ctx == nullptr || it->second.object->matches(ctx, name)) {
            entries_.erase(it);
            return;
        }
    }
}

void object_registry::remove_object(const entity* object) {
    // Under its name first; an object renamed since it was registered is looked for everywhere.
    bool erased = false;
    auto range = entries_.equal_range(object->name);
    // No early exit: the object may be filed under this name for several contexts. erase returns
    // the next entry, which keeps the loop valid.
    for (auto it = range.first; it != range.second;) {
        if (it->second.object == object) {
            it = entries_.erase(it);
            erased = true;
        } else {
            ++it;
        }
    }
    if (erased) {
        return;
    }
    // The key is still the old name, so only a scan of all entries by pointer can find it.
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
        // The object itself decides whether it fits the context; among several that fit, the first
        // entry wins.
        if (context == nullptr || it->second.object->matches(context, name)) {
            return it->second.object;
        }
    }
    return nullptr;
}

bool resolve_name_list(const KS50::TString& names, std::vector<entity*>& list,
                       const object_registry* registry) {
    list.clear();
    bool all_found = true;
    int position = 0;
    while (position >= 0) {
        // A negative position marks the last word. That word is still looked up, because the loop
        // condition is tested only on the next round.
        const KS50::TString word = next_word(names, position);
        if (position >= 0) {
            ++position;  // past the space
        }
        if (word.IsEmpty()) {
            continue;
        }
        entity* found =
            object_map_find(registry, registry != nullptr ? registry->context : nullptr, word);
        if (found != nullptr) {
            list.push_back(found);
        } else {
            // The walk goes on after a miss, so the list holds every object that was found even
            // when the result is false. With a null registry each word is a miss.
            all_found = false;
        }
    }
    return all_found;
}
