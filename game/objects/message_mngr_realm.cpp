/*
 * Looks entities up by name in the registry's present context, or gives null without a registry.
 */
#include "game/objects/message_mngr_realm.h"

#include "game/model/object_registry.h"

entity* message_mngr_realm::find_entity(const KS50::TString& name) {
    return lookup != nullptr ? object_map_find(lookup, lookup->context, name) : nullptr;
}
