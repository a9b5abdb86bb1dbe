// The board's message manager: entities are the scene objects of the board's registry, found
// under the registry's current scene, and object arguments are resolved there too.
#pragma once

#include "game/model/message_mngr.h"

class message_mngr_realm : public message_mngr {
public:
    explicit message_mngr_realm(object_registry* registry) { lookup = registry; }

    entity* find_entity(const KS50::TString& name) override;
    object_registry* get_context() override { return lookup; }
};
