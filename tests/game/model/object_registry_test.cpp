#include <gtest/gtest.h>

#include <vector>

#include "game/model/entity.h"
#include "game/model/object_registry.h"

namespace {

TEST(ResolveNameList, FindsEveryWordInTheCurrentScene) {
    object_registry registry;
    int hall = 0, cave = 0;
    ent_2d door, lamp, other_lamp;
    door.name = "door";
    lamp.name = "lamp";
    other_lamp.name = "lamp";
    registry.add(&hall, &door);
    registry.add(&hall, &lamp);
    registry.add(&cave, &other_lamp);
    registry.context = &cave;

    std::vector<entity*> found = {&door};
    EXPECT_TRUE(resolve_name_list("lamp", found, &registry));
    EXPECT_EQ(found, std::vector<entity*>{&other_lamp});

    registry.context = &hall;
    EXPECT_TRUE(resolve_name_list("door  lamp ", found, &registry));
    EXPECT_EQ(found, (std::vector<entity*>{&door, &lamp}));
    EXPECT_FALSE(resolve_name_list("door ghost lamp", found, &registry));
    EXPECT_EQ(found, (std::vector<entity*>{&door, &lamp}));
    EXPECT_TRUE(resolve_name_list("", found, &registry));
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(resolve_name_list("door", found, nullptr));
}

}  // namespace
