// Layout files and scene-group files: the bytes choose layout entries over the kinds and
// property keys with hostile values (huge, negative and non-finite numbers, texts where
// numbers belong, tables, functions, metatables that raise, groups that hold themselves) and
// the groups file's levels, then the layout is loaded into a container and the groups are
// selected and looked up. The Lua is built here from a closed vocabulary, so nothing loops.
// Pictures are never named: a picture file that is missing ends the run by design.
#include <cstdint>
#include <fstream>
#include <string>

#include "core/files/file_index.h"
#include "core/script/script.h"
#include "game/model/ent_container.h"
#include "game/model/entity.h"
#include "game/model/entity_layout.h"
#include "game/model/scene_groups.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char* const kKinds[] = {"dummy", "texture", "text", "text_teletype", "group", "", "nope"};
const char* const kKeys[] = {
    "name",  "clickable",     "x_rational",     "y_rational",   "dx",
    "dy",    "pointer_id",    "alpha_rational", "rot_rational", "scale_x_rational",
    "crop",  "crop_x2",       "font_size",      "halign",       "valign",
    "color", "string_str_id", "tooltip_str_id", "kind"};
const char* const kValues[] = {
    "0",
    "-1",
    "7",
    "2147483647",
    "-2147483648",
    "1e300",
    "-1e300",
    "0/0",
    "1/0",
    "'12'",
    "'abc'",
    "''",
    "'left'",
    "'bottom'",
    "true",
    "false",
    "{}",
    "function() end",
    "setmetatable({}, { __index = function() error('raised') end })",
};

template <typename T, size_t N>
constexpr size_t Count(T (&)[N]) {
    return N;
}

// The group kind as a later class makes it: it takes its nested entries.
class fuzz_group : public ent_2d, public layout_group {
public:
    void add(ent_2d*) override { ++children; }
    int children = 0;
};

std::unique_ptr<ent_2d> MakeGroup() {
    return std::make_unique<fuzz_group>();
}

class TBuilder {
public:
    TBuilder(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    std::string Value() { return kValues[Next() % Count(kValues)]; }

    std::string Entry(int depth) {
        std::string text = "{ kind = '" + std::string(kKinds[Next() % Count(kKinds)]) + "', ";
        const int keys = Next() % 6;
        for (int i = 0; i < keys; ++i) {
            text += std::string(kKeys[Next() % Count(kKeys)]) + " = " + Value() + ", ";
        }
        if (depth < 3 && Next() % 3 == 0) {
            text += "entities = " + List(depth + 1) + ", ";
        }
        return text + "}";
    }
    std::string List(int depth) {
        std::string text = "{ ";
        const int entries = Next() % 5;
        for (int i = 0; i < entries; ++i) {
            text += (Next() % 10 == 0 ? Value() : Entry(depth)) + ", ";
        }
        return text + "}";
    }
    std::string Layout() {
        switch (Next() % 8) {
            case 0:
                return "layout = " + Value();
            case 1:
                return "local g = " + Entry(0) + " g.kind = 'group' g.entities = {g} layout = {g}";
            case 2:
                return "layout = setmetatable({}, { __index = function() error('raised') end })";
            default:
                return "layout = " + List(0);
        }
    }
    std::string Levels() {
        std::string text = "levels = { ";
        const int groups = Next() % 4;
        for (int g = 0; g < groups; ++g) {
            text += "['lv" + std::to_string(Next() % 3) + "'] = { ";
            const int scenes = Next() % 4;
            for (int s = 0; s < scenes; ++s) {
                text +=
                    (Next() % 4 == 0 ? Value() : "'s" + std::to_string(Next() % 4) + "'") + ", ";
            }
            text += "}, ";
        }
        if (Next() % 4 == 0) {
            text += "[" + Value() + "] = " + Value() + ", ";
        }
        return text + "}";
    }
    std::string Name() {
        static const char* const names[] = {"lv0", "lv1", "s1 s2  s3", "", "   ", "s0"};
        return names[Next() % Count(names)];
    }

private:
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void WriteFile(const char* name, const std::string& text) {
    std::ofstream(ks50_fuzz::ScratchFolder() + "/" + name) << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool rooted = [] {
        KS50::TFileSystemRoots roots;
        roots.working = ks50_fuzz::ScratchFolder().c_str();
        roots.user = ks50_fuzz::ScratchFolder().c_str();
        KS50::SetFileSystemRoots(roots);
        return true;
    }();
    (void)rooted;
    TBuilder builder(data, size);
    WriteFile("layout.lua", builder.Layout());
    WriteFile("groups.lua", builder.Levels());

    KS50::TScript script;
    {
        ent_container container;
        entity_layout layout;
        const entity_kind_entry groups[] = {{"group", &MakeGroup}, {nullptr, nullptr}};
        register_kind_table(layout.kinds, groups);
        layout.container = &container;
        layout.layer = container.layer_add(nullptr);
        layout.load(script, "user:layout.lua");
        layout.find("x");
        layout.clear();
    }
    scene_groups levels;
    load_levels(levels, script, "user:groups.lua");
    for (int i = 0; i < 3; ++i) {
        const std::string name = builder.Name();
        levels.select(name.c_str());
        string_map_lookup(levels, name.c_str());
    }
    levels.release();
    return 0;
}
