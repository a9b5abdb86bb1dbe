/*
 * Resolves space-separated name lists to entities of the registry's current context, and checks
 * how the registry adds and removes entries. A scene is just an address here: the tests use local
 * ints as contexts, and scene_entity matches when both that address and the name agree.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/model/entity.h"
#include "game/model/object_registry.h"

namespace {

// An entity of one scene, as scene objects answer for their own scene only.
class scene_entity : public ent_2d {
public:
    scene_entity(const char* entity_name, const void* in_scene) : scene_(in_scene) {
        name = entity_name;
    }
    bool matches(const void* context, const KS50::TString& object_name) const override {
        return context == scene_ && name == object_name;
    }

private:
    const void* scene_;
};

TEST(ResolveNameList, FindsEveryWordInTheCurrentScene) {
    object_registry registry;
    int hall = 0, cave = 0;
    scene_entity door("door", &hall), lamp("lamp", &hall), other_lamp("lamp", &cave);
    registry.add(&hall, &door);
    registry.add(&hall, &lamp);
    registry.add(&cave, &other_lamp);
    registry.context = &cave;

    // The stale door shows that a successful lookup replaces the vector's contents instead of
    // appending.
    std::vector<entity*> found = {&door};
    EXPECT_TRUE(resolve_name_list("lamp", found, &registry));
    EXPECT_EQ(found, std::vector<entity*>{&other_lamp});

    registry.context = &hall;
    // Repeated and trailing spaces yield no empty words.
    EXPECT_TRUE(resolve_name_list("door  lamp ", found, &registry));
    EXPECT_EQ(found, (std::vector<entity*>{&door, &lamp}));
    // One unknown word fails the whole list, and the earlier result stays untouched.
    EXPECT_FALSE(resolve_name_list("door ghost lamp", found, &registry));
    EXPECT_EQ(found, (std::vector<entity*>{&door, &lamp}));
    // An empty list succeeds with no entities, unlike a null registry, which fails below.
    EXPECT_TRUE(resolve_name_list("", found, &registry));
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(resolve_name_list("door", found, nullptr));
}

TEST(ObjectRegistry, OneEntryPerNameAndContextAndRemovalByIdentity) {
    object_registry registry;
    int hall = 0;
    scene_entity door("door", &hall), twin("door", &hall);
    EXPECT_TRUE(registry.add(&hall, &door));
    // The second add is refused because context and name are both taken.
    EXPECT_FALSE(registry.add(&hall, &twin));
    registry.remove_object(&twin);  // never registered: the first keeps its entry
    EXPECT_EQ(object_map_find(&registry, &hall, "door"), &door);
    door.name = "renamed";
    registry.remove_object(&door);  // found by identity though its name changed
    EXPECT_EQ(registry.size(), 0u);
}

}  // namespace
