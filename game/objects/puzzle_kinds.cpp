/*
 * Ties the kind names of scene files to functions that create the matching objects, all stamped
 * from one template.
 */
#include "game/objects/puzzle_kinds.h"

#include <memory>

#include "game/objects/obj_coded.h"
#include "game/objects/obj_glyphex.h"
#include "game/objects/obj_jigsaw.h"
#include "game/objects/obj_lightning.h"
#include "game/objects/obj_map.h"
#include "game/objects/obj_tele.h"
#include "game/objects/obj_trail.h"
#include "game/objects/obj_unconnect.h"

namespace {

// Gives every class a function of the same type, so their addresses fit one table column; Kind
// must convert to ent_2d and need no constructor arguments.
template <typename Kind>
std::unique_ptr<ent_2d> make() {
    return std::make_unique<Kind>();
}

}  // namespace

// New rows go above the null one.
const entity_kind_entry puzzle_kind_table[] = {
    {"jigsaw", &make<obj_jigsaw>},
    {"jigsaw_piece", &make<obj_jigsaw_piece>},
    {"coded", &make<obj_coded>},
    {"telescope", &make<obj_tele>},
    {"map", &make<obj_map>},
    {"glyphex", &make<obj_glyphex>},
    {"glyphex_part", &make<obj_glyphex_part>},
    {"unconnect", &make<obj_unconnect>},
    {"trail", &make<obj_trail>},
    {"lightning", &make<obj_lightning>},
    {nullptr, nullptr},
};
