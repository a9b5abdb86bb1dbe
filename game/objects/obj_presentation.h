// The presentation object: a key-framed timeline of pictures and texts that a Lua file
// describes, placed in a scene like any object. It plays while the object is visible, starts
// over at each activation, follows the object when it moves, and never takes clicks.
#pragma once

#include <memory>

#include "core/text/string.h"
#include "game/model/sp_timeline.h"
#include "game/objects/object.h"

class obj_presentation : public object {
public:
    // The global a file defines when it defines none named after itself.
    static constexpr const char* kFallbackTable = "presentation_obj";

    obj_presentation();
    ~obj_presentation() override;

    // The object's properties, the centre, then "conf_file" and "loop".
    void declare_properties(var_bind_callback& binder) override;
    // Runs the configuration file and builds the timeline from the table it leaves.
    void init() override;
    void update() override;
    void draw() override;
    void pos_set(float px, float py) override;
    // An activation starts the presentation over.
    void active_set(bool on) override;

    // The table a configuration file defines: its name with every ".lua" taken out
    // ("pres/a.lua" defines the global "pres/a").
    static KS50::TString table_name(const KS50::TString& file);

    KS50::TString conf_file;
    bool loop = false;
    // None until a configuration table was found.
    std::unique_ptr<sp_timeline> timeline;
};
