/*
 * Turns stored names into entity pointers and caches them. Setting a name resolves it at once, and
 * later reads look it up again only while something is missing. The registry must be set for a
 * lookup to succeed, and its own context narrows the search.
 */
#include "game/model/obj_ref.h"

#include <algorithm>
#include <string>

#include "game/model/object_registry.h"

using KS50::TString;

namespace {

entity* Lookup(const object_registry* registry, const TString& name) {
    return registry == nullptr ? nullptr : object_map_find(registry, registry->context, name);
}

}  // namespace

void obj_ref::reset() {
    target = nullptr;
    name = TString();
}

void obj_ref::name_set(const TString& text) {
    name = text;
    resolve();
}

void obj_ref::resolve() {
    target = Lookup(registry, name);
}

entity* obj_ref::get() {
    // A cached target is not checked against the registry again, so after its object is removed
    // the reference needs reset() or resolve().
    if (target == nullptr) {
        resolve();
    }
    return target;
}

void obj_list_ref::names_set(const TString& text) {
    names = text;
    resolve();
}

void obj_list_ref::resolve() {
    if (registry == nullptr) {
        found = false;
        return;
    }
    targets.clear();
    found = true;
    const std::string all(names.CStr(), names.ByteLength());
    size_t start = 0;
    // For "a  b" the rounds start at 0, 2 and 3: "a", an empty piece that is skipped, then "b";
    // start 5 ends the loop. An empty text leaves no targets and counts as found.
    while (start <= all.size()) {
        size_t end = all.find(' ', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        if (end > start) {
            entity* object = Lookup(registry, TString(all.data() + start, int(end - start)));
            if (object != nullptr) {
                targets.push_back(object);
            } else {
                found = false;
            }
        }
        start = end + 1;
    }
}

bool obj_list_ref::contains(entity* object) {
    // One missing name makes each call repeat the whole list; once all are found the cached
    // targets are used.
    if (!found) {
        resolve();
    }
    return std::find(targets.begin(), targets.end(), object) != targets.end();
}
