#include "game/windows/win_ipad_app.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/entity.h"
#include "game/windows/win_globals.h"

win_ipad_app::win_ipad_app() {
    fade_.reset();
}

win_ipad_app::~win_ipad_app() = default;

void win_ipad_app::after_post_children_init() {
    float seconds = 0;
    if (KS50::TScript* script = window_globals::script()) {
        if (std::unique_ptr<KS50::TLuaTable> table = script->GetGlobalTable(kTable)) {
            seconds = static_cast<float>(table->GetNumber(kAlphaTime, 0));
        }
    }
    fade_.range_set(seconds, 0);
    win_base_fx::after_post_children_init();
}

void win_ipad_app::Draw() {
    if (fade_.running()) {
        fade_.tick();
        // The frame the fade runs out lands on exactly opaque, not on the last step's value.
        alpha_set(fade_.running() ? 1 - fade_.fraction_left() : 1);
    }
    win_base_fx::Draw();
}

void win_ipad_app::app_show(bool on) {
    SetFlags(on ? GetFlags() | KS50::kWindowVisible : GetFlags() & ~KS50::kWindowVisible);
    if (!on) {
        alpha_set(0);
        return;
    }
    fade_.start();
    if (!fade_.running()) {
        // Without a fade time the application would otherwise stay as transparent as hiding
        // left it.
        alpha_set(1);
    }
}

void win_ipad_app::alpha_set(float alpha) {
    walker_.alpha = alpha;
    for (ent_2d* entity : fade_list_) {
        entity->alpha_set(alpha);
    }
    ForEachChild(walker_, false);
}

void win_ipad_app::fade_add(ent_2d* entity) {
    fade_list_.push_back(entity);
}
