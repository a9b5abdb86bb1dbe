// The 2-D board's object kind table: every kind name makes its class, which keeps the kind id
// and name of its kind class.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "game/objects/object_kinds_2d.h"

namespace {

// Registers the 2-D kind table in an empty map, has the map build an entity for each name and
// compares it with a hand-written list. The comparison covers the dynamic class, the kind id and
// name, and the type tag, and it walks the table and the list side by side. A kind added to the
// table, dropped from it or moved within it therefore needs the same change here.
TEST(ObjectKinds2d, EachNameMakesItsClassWithItsKind) {
    struct Case {
        const char* name;
        std::type_index type;
        int kind;
        const char* kind_name;
    };
    // Kind ids are not unique: "graphic_text" and "group" share kKindObjSprite with "sprite", so
    // only the class column tells these three apart.
    const Case cases[] = {
        {"dummy", typeid(object), kKindObject, "object"},
        {"sprite", typeid(obj_sprite_2d), kKindObjSprite, "obj_sprite"},
        {"draggable", typeid(obj_draggable), kKindObjDraggable, "obj_draggable"},
        {"text", typeid(obj_text_2d), kKindObjText, "obj_text"},
        {"usable", typeid(obj_usable_2d), kKindObjUsable, "obj_usable"},
        {"graphic_text", typeid(obj_graphic_text_2d), kKindObjSprite, "obj_sprite"},
        {"get", typeid(obj_get_2d), kKindObjGet, "obj_get"},
        {"item", typeid(obj_item_2d), kKindObjItem, "obj_item"},
        {"animation", typeid(obj_animation_2d), kKindObjAnimation, "obj_animation"},
        {"door", typeid(obj_door_2d), kKindObjDoor, "obj_door"},
        {"particles", typeid(obj_particles_2d), kKindObjParticles, "obj_particles"},
        {"switch", typeid(obj_switch_2d), kKindObjSwitch, "obj_switch"},
        {"group", typeid(obj_group), kKindObjSprite, "obj_sprite"},
        {"story", typeid(obj_story_2d), kKindObjStory, "obj_story"},
        {"grid", typeid(obj_grid_2d), kKindObjGrid, "obj_grid"},
        {"speaker", typeid(obj_speaker_2d), kKindObjSpeaker, "obj_speaker"},
        {"button", typeid(obj_button_2d), kKindObjButton, "obj_button"},
        {"presentation", typeid(obj_presentation_2d), kKindObjPresentation, "obj_presentation"},
    };
    entity_kind_map kinds;
    register_kind_table(kinds, kObjectKinds2d);
    EXPECT_EQ(kinds.size(), std::size(cases));
    int row = 0;
    for (const Case& c : cases) {
        // The table keeps its order.
        EXPECT_STREQ(kObjectKinds2d[row++].name, c.name);
        std::unique_ptr<ent_2d> made = create_entity_by_kind(kinds, c.name);
        ASSERT_NE(made, nullptr) << c.name;
        // typeid is given the object, not the pointer, so it yields the class really made rather
        // than ent_2d.
        EXPECT_EQ(std::type_index(typeid(*made)), c.type) << c.name;
        EXPECT_EQ(made->kind, c.kind) << c.name;
        EXPECT_EQ(made->kind_name, c.kind_name) << c.name;
        EXPECT_EQ(made->type_tag, std::string(c.name) == "item" ? "item" : "obj") << c.name;
    }
    // After 18 rows the index stands one past the last named entry, where a null name ends the
    // table.
    EXPECT_EQ(kObjectKinds2d[row].name, nullptr);
    EXPECT_EQ(create_entity_by_kind(kinds, "wardrobe"), nullptr);
}

}  // namespace
