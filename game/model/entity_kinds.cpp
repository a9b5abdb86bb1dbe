/*
 * Turns a kind name into a new entity in two steps: a table of name and factory pairs is copied
 * into a map, then creation looks the name up and calls the factory found. A name can be created
 * only after a table holding it was registered in that same map.
 */
#include "game/model/entity_kinds.h"

#include "game/model/button.h"
#include "game/model/ent_animation.h"
#include "game/model/ent_clock.h"
#include "game/model/ent_collection.h"
#include "game/model/ent_group.h"
#include "game/model/ent_part.h"
#include "game/model/ent_text.h"
#include "game/model/ent_text_teletype.h"
#include "game/model/ent_texture.h"
#include "game/model/game_log.h"

namespace {

// Gives each class a plain function of the one signature the table stores; the class needs a
// default constructor and ent_2d as a base.
template <class Kind>
std::unique_ptr<ent_2d> make() {
    return std::make_unique<Kind>();
}

}  // namespace

// Layout files name kinds that later classes fill in; an entry joins here with its class.
const entity_kind_entry kEntityKinds[] = {
    {"button", &make<button>},
    {"button_slide", &make<button_slide>},
    {"text", &make<ent_text>},
    {"text_teletype", &make<ent_text_teletype>},
    {"texture", &make<ent_texture>},
    {"animation", &make<ent_animation>},
    {"group", &make<ent_group>},
    {"particles", &make<ent_part>},
    {"clock", &make<ent_clock>},
    {"collection", &make<ent_collection>},
    {nullptr, nullptr},
};

// A null table registers nothing.
void register_kind_table(entity_kind_map& kinds, const entity_kind_entry* table) {
    for (; table != nullptr && table->name != nullptr; ++table) {
        kinds[table->name] = table->create;
    }
}

void register_entity_kinds(entity_kind_map& kinds, const entity_kind_entry* table) {
    register_kind_table(kinds, table);
}

std::unique_ptr<ent_2d> create_entity_by_kind(const entity_kind_map& kinds,
                                              const std::string& kind) {
    auto found = kinds.find(kind);
    // A name registered with a null factory counts as unknown too.
    if (found == kinds.end() || found->second == nullptr) {
        game_log("layout", "Unknown entity kind '%s'", kind.c_str());
        return nullptr;
    }
    return found->second();
}
