#include "game/objects/puzzle_kinds.h"

#include <memory>

#include "game/objects/obj_glyphex.h"
#include "game/objects/obj_map.h"

namespace {

template <typename Kind>
std::unique_ptr<ent_2d> make() {
    return std::make_unique<Kind>();
}

}  // namespace

const entity_kind_entry puzzle_kind_table[] = {
    {"glyphex", &make<obj_glyphex>},
    {"glyphex_part", &make<obj_glyphex_part>},
    {"map", &make<obj_map>},
    {nullptr, nullptr},
};
