// Layout files turned into entities, and the board's scene groups read from their file.
#include "game/model/entity_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "game/model/ent_container.h"
#include "game/model/ent_texture.h"
#include "game/model/entity.h"
#include "game/model/game_log.h"
#include "game/model/scene_groups.h"
#include "tests/core/files/file_roots.h"
#include "tests/core/prefs/temp_folder.h"

namespace {

using KS50::TString;

// A kind of the test's own that writes what happens to it, and what its layout held when it
// was initialised.
class probe : public ent_2d {
public:
    // The event list is borrowed, not owned, and has to outlive the probe.
    explicit probe(std::vector<std::string>* events) : events_(events) {}
    // The base call binds the common properties, the name among them, which init reads later. The
    // "bind" event is written after it.
    void declare_layout_properties(var_bind_callback& binder) override {
        ent_2d::declare_layout_properties(binder);
        events_->push_back("bind");
    }
    void init() override {
        // The number is the count of events already in the list, taken before this one is added.
        // It lets a test prove the order of binding and initialising across several entities.
        events_->push_back("init " + std::string(name.CStr()) + " after " +
                           std::to_string(events_->size()));
    }

private:
    std::vector<std::string>* events_;
};

// The "group" kind as the layout sees it: it takes its nested entries.
class test_group : public ent_2d, public layout_group {
public:
    // The children are plain pointers. The layout's own list owns the entities, nested ones
    // included, so a group must not delete them.
    void add(ent_2d* child) override { children.push_back(child); }
    std::vector<ent_2d*> children;
};

// The kind table holds plain function pointers without arguments, so MakeProbe has no other way to
// reach the list of the running test. The fixture sets this and clears it again.
std::vector<std::string>* g_events = nullptr;

std::unique_ptr<ent_2d> MakeProbe() {
    return std::make_unique<probe>(g_events);
}

std::unique_ptr<ent_2d> MakeGroup() {
    return std::make_unique<test_group>();
}

struct LayoutFile : ::testing::Test {
    // Sends "user:" names to the temporary folder and collects the log lines. The sink captures
    // this fixture, so the destructor has to remove it before the members go away.
    LayoutFile() {
        KS50::testing_files::RootFilesIn(folder.Path());
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        g_events = &events;
    }
    ~LayoutFile() override {
        game_log_console_set(nullptr);
        g_events = nullptr;
    }

    // Writes the file and returns its virtual name.
    TString Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the name is handed to load.
        std::ofstream(folder.File(name)) << text;
        return TString(("user:" + name).c_str());
    }
    // The names in the order of the layout's list, which is what the order checks compare.
    std::vector<std::string> Names(const entity_layout& layout) const {
        std::vector<std::string> names;
        for (const auto& e : layout.entities_get()) {
            names.emplace_back(e->name.CStr());
        }
        return names;
    }
    bool Logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    KS50::test::TTempFolder folder;
    KS50::TScript script;
    std::vector<std::string> lines;
    std::vector<std::string> events;
};

TEST_F(LayoutFile, EntriesAreMadeInOrderBoundThenInitialisedAndClickableOnesJoinTheLayer) {
    const TString file = Write("bar.lua", R"(
        layout = {
            {kind = "dummy", name = "hit", clickable = true, dx = 40, dy = 20,
             x_rational = 100.5, y_rational = 50},
            {kind = "texture", name = "back", alpha_rational = 0.5},
            {kind = "probe", name = "first", clickable = true},
            {kind = "spinner", name = "lost"},
            {name = "nameless"},
            {kind = "probe", name = "second"},
            {kind = "texture", name = "hit", clickable = true},
        })");
    // Declared before the layout, so it is destroyed after it; the layout keeps a pointer to this
    // container.
    ent_container container;
    const int layer = container.layer_add(nullptr);
    entity_layout layout;
    // The row of null pointers marks the end of the table.
    const entity_kind_entry probes[] = {{"probe", &MakeProbe}, {nullptr, nullptr}};
    register_kind_table(layout.kinds, probes);
    // The container and the layer have to be set before load, since clickable entities join the
    // layer while the file is being loaded.
    layout.container = &container;
    layout.layer = layer;

    ASSERT_TRUE(layout.load(script, file));
    // Seven entries give five entities: the two skipped ones leave no gap in the list, though the
    // log lines below still count them in the entry numbers.
    EXPECT_EQ(Names(layout), (std::vector<std::string>{"hit", "back", "first", "second", "hit"}));
    const auto& made = layout.entities_get();
    EXPECT_EQ(made[0]->kind, kKindEnt2d);
    EXPECT_EQ(made[0]->width, 40);
    EXPECT_EQ(made[0]->x, 100.5f);
    EXPECT_EQ(made[1]->kind, kKindEntTexture);
    EXPECT_EQ(made[1]->alpha, 0.5f);
    // Both probes were bound before either was initialised, with all five entities made.
    EXPECT_EQ(events, (std::vector<std::string>{"bind", "bind", "init first after 2",
                                                "init second after 3"}));
    // Unknown and missing kinds are named with the file and the entry's index.
    EXPECT_TRUE(Logged("layout: user:bar.lua: entry 4 of kind 'spinner' skipped"));
    EXPECT_TRUE(Logged("layout: user:bar.lua: entry 5 of kind '' skipped"));
    // Three clickable entities were added to the layer: the next one lands at index 3.
    ent_2d extra;
    EXPECT_EQ(container.entity_add(layer, &extra), 3);
    // A name used twice finds the first.
    EXPECT_EQ(layout.find("hit"), made[0].get());
    EXPECT_EQ(layout.find("nobody"), nullptr);

    // Clearing takes the layer's entities out before deleting them.
    layout.clear();
    EXPECT_TRUE(layout.entities_get().empty());
    // Index 0 means the layer was emptied as a whole. That includes extra, which was added by hand
    // above and did not come from the layout.
    EXPECT_EQ(container.entity_add(layer, &extra), 0);
}

TEST_F(LayoutFile, GroupsTakeTheirNestedEntriesWhichFollowThemInTheList) {
    const TString file = Write("nest.lua", R"(
        layout = {
            {kind = "probe", name = "one"},
            {kind = "group", name = "box", entities = {
                {kind = "probe", name = "a"},
                {kind = "bogus", name = "b"},
                {kind = "probe", name = "c"},
            }},
            {kind = "probe", name = "two"},
        })");
    entity_layout layout;
    const entity_kind_entry extra[] = {
        {"probe", &MakeProbe}, {"group", &MakeGroup}, {nullptr, nullptr}};
    register_kind_table(layout.kinds, extra);
    ASSERT_TRUE(layout.load(script, file));
    // A group's entries stand right after it and before its next sibling, so the list is the file
    // read from top to bottom.
    EXPECT_EQ(Names(layout), (std::vector<std::string>{"one", "box", "a", "c", "two"}));
    // find returns the entity base, so a cast is needed to reach the children of the group.
    auto* group = dynamic_cast<test_group*>(layout.find("box"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->children, (std::vector<ent_2d*>{layout.find("a"), layout.find("c")}));
    // Four probes make four "bind" events before the first init. The inits follow in list order
    // after 4, 5, 6 and 7 events, so nested entities are bound and initialised along with the
    // rest. The groups write no events.
    EXPECT_EQ(events.back(), "init two after 7");
    // The entry's place is given as a path counted from 1: second entry of the layout, second
    // entry inside it.
    EXPECT_TRUE(Logged("layout: user:nest.lua: entry 2.2 of kind 'bogus' skipped"));
}

// The Lua table contains itself, so the nesting has no end of its own and the depth limit alone
// stops it. One group is made at each depth from 0 to kMaxDepth, which gives kMaxDepth + 1
// entities. Load still reports success and the cut is told in the log.
TEST_F(LayoutFile, AGroupThatHoldsItselfStopsAtTheDepthLimit) {
    const TString file = Write("loop.lua", R"(
        local g = {kind = "group", name = "g"}
        g.entities = {g}
        layout = {g})");
    entity_layout layout;
    const entity_kind_entry groups[] = {{"group", &MakeGroup}, {nullptr, nullptr}};
    register_kind_table(layout.kinds, groups);
    ASSERT_TRUE(layout.load(script, file));
    EXPECT_EQ(layout.entities_get().size(), static_cast<size_t>(entity_layout::kMaxDepth + 1));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("nested too deep"), std::string::npos);
}

TEST_F(LayoutFile, AKindNoTableRegistersIsSkippedWithItsChildren) {
    // A kind no table registers is left out with all its entry holds.
    const TString file = Write("plain.lua", R"(
        layout = {
            {kind = "shelf", name = "box", entities = {{kind = "dummy", name = "inner"}}},
            {kind = "dummy", name = "after"},
        })");
    entity_layout layout;
    ASSERT_TRUE(layout.load(script, file));
    // "inner" is of a known kind and is left out all the same, because its parent was never made.
    // No table is registered in this test, so "dummy" is a kind the layout has from the start.
    EXPECT_EQ(Names(layout), std::vector<std::string>{"after"});
    EXPECT_TRUE(Logged("layout: user:plain.lua: entry 1 of kind 'shelf' skipped"));
}

TEST_F(LayoutFile, AFileThatFailsOrHasNoTableMakesNothing) {
    entity_layout layout;
    // All the loads share one script, so the global table of this file could still be there when
    // the next one runs.
    ASSERT_TRUE(layout.load(script, Write("ok.lua", "layout = {{kind = 'dummy'}}")));
    // The table the first file left is not taken for the next file's.
    EXPECT_FALSE(layout.load(script, Write("none.lua", "other = 1")));
    EXPECT_FALSE(layout.load(script, Write("broken.lua", "layout = {")));
    EXPECT_FALSE(layout.load(script, "user:missing.lua"));
    // The failed loads neither add entities nor remove the one made by the first file.
    EXPECT_EQ(layout.entities_get().size(), 1u);
    EXPECT_TRUE(Logged("layout: Layout user:none.lua has no table 'layout'"));
    EXPECT_TRUE(Logged("layout: Layout user:missing.lua did not run"));
}

TEST_F(LayoutFile, ScenesSelectedByLevelByListOrByTheirOwnName) {
    scene_groups groups;
    // The list of lv1 ends at its third entry, so "never" belongs to no group. An entry whose
    // value is not a table, such as note, makes no group either.
    ASSERT_TRUE(load_levels(groups, script, Write("groups.lua", R"(
        levels = {
            lv1 = {"motel_room", "motel_hall", "", "never"},
            lv2 = {"pier", "motel_hall"},
            note = "not a group",
        })")));
    struct Case {
        const char* name;
        std::vector<std::string> scenes;
    } cases[] = {
        {"lv1", {"motel_room", "motel_hall"}},
        {"a b  c", {"a", "b", "c"}},
        {"  pier ", {"pier"}},
        {"note", {"note"}},
        {"", {}},
    };
    // A name that matches a group selects the scenes of that group. Any other is split at spaces,
    // where a run of them counts as one and those at the ends are dropped, so "a b  c" gives three
    // scenes. select replaces the former list, as the last case ends empty after the others filled
    // it.
    for (const Case& c : cases) {
        groups.select(c.name);
        std::vector<std::string> scenes;
        for (const TString& scene : groups.scene_list) {
            scenes.emplace_back(scene.CStr());
        }
        EXPECT_EQ(scenes, c.scenes) << c.name;
    }
    // The lookup goes the other way, from a scene to the group that lists it. A scene in no group
    // comes back as its own name.
    EXPECT_EQ(string_map_lookup(groups, "motel_room"), "lv1");
    EXPECT_EQ(string_map_lookup(groups, "pier"), "lv2");
    // Listed by two groups: one of them, whichever was read last.
    const TString hall = string_map_lookup(groups, "motel_hall");
    EXPECT_TRUE(hall == "lv1" || hall == "lv2");
    EXPECT_EQ(string_map_lookup(groups, "never"), "never");
    EXPECT_EQ(string_map_lookup(groups, "attic"), "attic");

    // Without a file every name selects its own pieces.
    scene_groups none;
    // A file that cannot be read reports false but leaves the object usable.
    EXPECT_FALSE(load_levels(none, script, "user:absent.lua"));
    none.select("lv1");
    ASSERT_EQ(none.scene_list.size(), 1u);
    EXPECT_EQ(none.scene_list[0], "lv1");
}

}  // namespace
