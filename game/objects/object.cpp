/*
 * Gives scene objects their shared behaviour: declared properties, activation with fade and
 * sounds, script hooks, attached effects and the refusal of items. Properties are declared first;
 * init then derives the clickable state, the fade time and the activity sounds from them. In each
 * frame update ticks the effects, while draw ticks the fade and settles `visible`, which derived
 * classes read. Hooks go through one call that makes this object the current one for script
 * commands when there is no board, and leaves the call to the board otherwise.
 */
#include "game/objects/object.h"

#include <algorithm>

#include "game/flow/board.h"
#include "game/model/draw_2d.h"
#include "game/model/game_string.h"
#include "game/model/message_mngr.h"
#include "game/model/object_registry.h"
#include "game/model/object_sound.h"
#include "game/model/random_helpers.h"
#include "game/model/script_commands.h"
#include "game/model/var_bind.h"
#include "game/objects/obj_item.h"

using KS50::TString;

namespace {

// "none" silences a sound property; an empty one keeps the board's default.
constexpr const char* kNoSound = "none";

// A slot may be empty, for instance after "none" or outside a board, so null simply plays nothing.
void play(object_sound* sound) {
    if (sound != nullptr) {
        sound->play();
    }
}

}  // namespace

object::object() : object(kKindObject, "object") {}

object::object(int kind_id, const char* kind_text) : ent_2d(kind_id, kind_text) {
    type_tag = "obj";
    fade.set_target_param(this);
}

object::~object() {
    // Nothing may keep pointing at an object that is gone: the current object of the script
    // commands is the most likely one.
    if (owner_board != nullptr && owner_board->commands.current_object() == this) {
        owner_board->set_current_object(nullptr);
    }
    if (commands != nullptr && commands->current_object() == this) {
        commands->set_current_object(nullptr);
    }
    // A drag this object takes part in is forgotten by whoever deletes it, while it is still
    // whole (the entity layer's entity_forget): from here the controller could no longer ask
    // the object anything.
    for (object_sound_slot* slot :
         {&click_sound_, &reject_sound_, &activating_sound_, &deactivating_sound_}) {
        sound_forget(*slot);
    }
    if (registry != nullptr) {
        registry->remove_object(this);
    }
}

// The board's list lets go of the sound before it is freed. A shared default is not owned by the
// slot, so only the pointer to it is dropped.
void object::sound_forget(object_sound_slot& slot) {
    if (owner_board != nullptr && slot.owned != nullptr) {
        owner_board->sounds_module.remove_sound(slot.owned.get());
    }
    slot.owned.reset();
    slot.sound = nullptr;
}

void object::sound_property_bind(object_sound_slot& slot, TString& property,
                                 var_bind_callback& binder, const char* name,
                                 object_sound* fallback) {
    // Properties can be declared more than once, so the sound of an earlier round goes first. This
    // also leaves the slot silent when nothing is loaded below.
    sound_forget(slot);
    if (owner_board != nullptr) {
        slot.sound =
            owner_board->bind_sound_property(property, binder, name, fallback, false, slot.owned);
        return;
    }
    // Outside a board: no defaults, and no scene to list the sound under.
    declare_property(binder, name, &property, kVarString, "", "");
    if (property.IsNotEmpty() && property != kNoSound) {
        slot.owned = std::make_unique<object_sound>();
        slot.owned->load(property, false);
        slot.sound = slot.owned.get();
    }
}

void object::declare_properties(var_bind_callback& binder) {
    ent_2d::declare_properties(binder);
    declare_tooltip(binder);
    declare_property(binder, "kind", &object_kind, kVarString,
                     "Kind of the object. Handled automatically; don't touch unless you wear "
                     "glasses.",
                     "");
    declare_property(binder, "active", &active, kVarBool,
                     "Object active or not. If inactive it's not shown until activated.", "false");
    declare_property(binder, "no_shine", &no_shine, kVarBool,
                     "This object will not emit a helping shine.", "false");
    declare_property(binder, "fade_time", &fade_time, kVarFloat, "How long a fade effect lasts.",
                     "0");
    const struct {
        const char* name;
        std::unique_ptr<KS50::TLuaFunction>* hook;
        const char* help;
    } hooks[] = {
        {"on_click", &on_click, "Function executed when the object is clicked."},
        {"on_activate", &on_activate, "Function executed when the object is activated."},
        {"on_deactivate", &on_deactivate, "Function executed when the object is deactivated."},
        {"on_print", &on_print, "Function executed on every frame."},
        {"on_init", &on_init, "Function executed when the object is initialized."},
        {"on_hover", &on_hover, "Function executed when the object pointed."},
        {"on_hover_end", &on_hover_end,
         "Function executed when the object just left being pointed."},
        {"on_simple_drag", &on_simple_drag_fn,
         "Function executed when the user drags holding mouse on object."},
    };
    for (const auto& hook : hooks) {
        declare_property(binder, hook.name, hook.hook, kVarFunction, hook.help, "");
    }
    sound_property_bind(click_sound_, click_sound, binder, "click_sound",
                        owner_board ? &owner_board->default_sound(board::kSoundClick) : nullptr);
    sound_property_bind(reject_sound_, reject_sound, binder, "reject_sound",
                        owner_board ? &owner_board->default_sound(board::kSoundReject) : nullptr);
    // Only the text is bound here; init turns it, like the next one, into a sound.
    declare_property(binder, "activating_snd", &activating_snd, kVarString,
                     "Sound when appearing. Could be a material name, a sound file, or leave "
                     "empty to use the default sound. Check assets/scenes/mats.lua",
                     "");
    declare_property(binder, "deactivating_snd", &deactivating_snd, kVarString,
                     "Sound when disappearing. Could be a material name, a sound file, or leave "
                     "empty to use the default sound. Check assets/scenes/mats.lua",
                     "");
    declare_property(binder, "free_text", &free_text, kVarString, "Free text used from scripts.",
                     "");
    declare_rejects(binder);
}

// Reads `active`, `fade_time` and the sound texts, so the properties must be declared before it.
// It may run again: each activity slot is emptied before it is filled.
void object::init() {
    clickable = active;
    fade.time_set(fade_time);
    fade.set_target_param(this);
    const struct {
        object_sound_slot* slot;
        const TString* text;
        board::sound_slot fallback;
    } activity[] = {{&activating_sound_, &activating_snd, board::kSoundActivation},
                    {&deactivating_sound_, &deactivating_snd, board::kSoundDeactivation}};
    for (const auto& sound : activity) {
        sound_forget(*sound.slot);
        object_sound* fallback =
            owner_board != nullptr ? &owner_board->default_sound(sound.fallback) : nullptr;
        sound.slot->sound = activity_sound_load(*sound.text, fallback, sound.slot->owned);
        if (owner_board != nullptr) {
            owner_board->scene_sound_add(sound.slot->sound);
        }
    }
}

// Tries the text as a material name first and as a sound file when the board knows no such
// material. Only a sound loaded here goes into `owned`; the default is returned as it is and stays
// with its owner.
object_sound* object::activity_sound_load(const TString& text, object_sound* default_sound,
                                          std::unique_ptr<object_sound>& owned) {
    if (text.IsEmpty()) {
        return default_sound;
    }
    TString source = owner_board != nullptr ? owner_board->material_sound(text) : TString();
    if (source.IsEmpty()) {
        source = text;
    }
    owned = std::make_unique<object_sound>();
    owned->load(source, false);
    return owned.get();
}

void object::update() {
    // Comes before the effects, so that script commands run by an effect act on this object.
    if (owner_board != nullptr) {
        owner_board->set_current_object(this);
    } else if (commands != nullptr) {
        commands->set_current_object(this);
    }
    // By index: an effect's script may attach another effect to this object while it runs.
    for (std::size_t i = 0; i < effects.size(); ++i) {
        // The vector may grow during this call, but it holds pointers, so the running effect
        // itself does not move.
        effects[i]->tick();
    }
}

void object::draw() {
    // An object in a grid shows only when its holder draws it; the normal pass hides it and runs
    // no hook.
    if (in_grid && !holder_drawing_) {
        visible = false;
        return;
    }
    if (fade_enabled) {
        // The fade advances only here, so it moves on once per draw and stands still while the
        // object isn't drawn.
        fade.tick();
    }
    bool effects_running = false;
    for (const auto& effect : effects) {
        effects_running = effects_running || !effect->completed;
    }
    // An inactive object goes on showing until its fade-out and its effects have completed: with a
    // fade of 2 seconds it stays visible for those 2 seconds after being switched off.
    visible = active || (fade_enabled && !fade.completed) || effects_running;
    if (visible) {
        script_call(on_print.get());
    }
}

void object::draw_for_holder() {
    // The flag is up for this one call only, and the call is virtual, so a derived class's drawing
    // runs too.
    holder_drawing_ = true;
    draw();
    holder_drawing_ = false;
}

void object::mouse_over() {
    script_call(on_hover.get());
}

void object::mouse_out() {
    script_call(on_hover_end.get());
}

void object::click(float px, float py) {
    float ox = 0, oy = 0;
    pos_get(ox, oy);
    // The point arrives relative to the object and is stored with the object's position added: (3,
    // 4) on an object at (100, 50) becomes (103, 54). It is set before the hook so that the script
    // can read it.
    click_x = px + ox;
    click_y = py + oy;
    script_call(on_click.get());
    play(click_sound_.sound);
}

void debug_outlines_draw(const std::vector<debug_outline>& outlines) {
    draw_2d pen;
    pen.prepare();
    std::vector<KS50::TVec2> line;
    for (const debug_outline& outline : outlines) {
        line.clear();
        for (const ent_masked_sprite::point& p : outline.points) {
            line.push_back({p.x, p.y});
        }
        pen.polyline_pal(line, 0, 0, outline.colour);
    }
}

void object::debug_draw(bool, bool, bool highlighted) {
    debug_outlines_draw({debug_rect(highlighted)});
}

debug_outline object::debug_rect(bool highlighted) const {
    debug_outline outline;
    outline.colour = highlighted ? debug_outline::kHighlighted : debug_outline::kCurrent;
    outline.points = rect_corners(*this);
    return outline;
}

// The half is taken in whole pixels, so an odd size leans right and down: a width of 5 at x = 10
// runs from 8 to 13. The corners go round from the top left, ready to be drawn as an outline.
std::vector<ent_masked_sprite::point> rect_corners(const ent_2d& e) {
    const float left = e.x - static_cast<float>(e.width / 2);
    const float top = e.y - static_cast<float>(e.height / 2);
    const float right = left + static_cast<float>(e.width);
    const float bottom = top + static_cast<float>(e.height);
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// A plain object takes no item; a class that does overrides this and falls back on `reject`.
bool object::item_use(entity* item, float, float) {
    reject(item);
    return false;
}

void object::active_set(bool on) {
    // Fade, sounds and clickability react only to a real change, while the hook at the end runs on
    // every call, even one that repeats the present state.
    if (on != active) {
        if (on) {
            fade.dir_set(1);
            play(activating_sound_.sound);
        } else {
            fade.dir_set(-1);
            play(deactivating_sound_.sound);
            // A looping appearance sound would otherwise go on playing after the object has gone.
            object_sound* appear = activating_sound_.sound;
            if (appear != nullptr && appear->looping() && appear->playing()) {
                appear->stop();
            }
        }
        if (fade_enabled) {
            fade.start();
        }
        if (clickable_follows_active) {
            clickable = on;
        }
    }
    // Set before the hook, so that a script asking for the state gets the new one.
    active = on;
    script_call(on ? on_activate.get() : on_deactivate.get());
}

// Looks for a text in three places: the first entry that names the item or "*", then one of the
// item's own texts at random, then the board's generic text. The found entry's hook runs even if
// its text is empty, and the search for a text then goes on. A null item skips the entries and
// gets the generic text.
TString object::reject(entity* item) {
    play(reject_sound_.sound);
    TString text;
    // By index: a refusal hook may run scripts that reach this object again.
    for (std::size_t i = 0; item != nullptr && i < rejects.size(); ++i) {
        reject_entry& entry = *rejects[i];
        if (entry.item_name == item->name || entry.item_name == "*") {
            // Copied before the hook runs, so whatever the script does to the entry cannot change
            // what is shown.
            text = entry.text;
            script_call(entry.on_reject.get());
            break;
        }
    }
    if (text.IsEmpty()) {
        // Only item objects carry refusal texts of their own; anything else that was used
        // gets the generic text.
        auto* used = dynamic_cast<obj_item*>(item);
        if (used != nullptr && !used->low_priority_rejections.empty()) {
            // The list was found non-empty above, so there is always an index to draw.
            const int count = static_cast<int>(used->low_priority_rejections.size());
            text = game_string(used->low_priority_rejections[random_below(count)]);
        } else if (owner_board != nullptr) {
            text = owner_board->random_reject_text();
        }
    }
    if (owner_board != nullptr) {
        owner_board->describe(text);
    }
    return text;
}

bool object::matches(const void* in_scene, const TString& object_name) const {
    // A name alone is not enough, as two scenes may use the same one; the scene record is compared
    // by address.
    return scene_record == in_scene && name == object_name;
}

void object::on_simple_drag(float dx, float dy, bool finished) {
    // Without a hook, or while the object can't be clicked, the drag values of the last call stay
    // as they were.
    if (!on_simple_drag_fn || !clickable) {
        return;
    }
    drag_dx = dx;
    drag_dy = dy;
    drag_finished = finished;
    script_call(on_simple_drag_fn.get());
}

void object::script_call(KS50::TLuaFunction* function) {
    if (owner_board != nullptr) {
        owner_board->run_object_callback(this, function);
        return;
    }
    // Returns before the current object is changed, so an absent hook leaves no trace here.
    if (function == nullptr) {
        return;
    }
    if (commands != nullptr) {
        commands->set_current_object(this);
    }
    function->Call(0);
}

void object::fade_time_set(float t) {
    // The time is held twice, in the property and in the running fade, and the two must agree.
    fade_time = t;
    fade.time_set(t);
}

// Binds only effects already attached, each under its own name, so they have to be attached before
// saved values are read. Every successful `enter` is paired with one `leave`, or later properties
// would land in the wrong table.
void object::effects_bind(var_bind_callback& binder) {
    if (!binder.enter("effects")) {
        return;
    }
    for (const auto& effect : effects) {
        if (binder.enter(effect->name)) {
            effect->declare_properties(binder);
            binder.leave();
        }
    }
    binder.leave();
}

// Not part of the common properties: a class with a position of its own calls this itself, as the
// trail does.
void object::declare_position(var_bind_callback& binder) {
    declare_property(binder, "x", &x, kVarFloat, "x pos for the center.", "0");
    declare_property(binder, "y", &y, kVarFloat, "y pos for the center.", "0");
}

void object::declare_rejects(var_bind_callback& binder) {
    if (!binder.enter("rejects")) {
        return;
    }
    // The entries are filled only when values are being read in; in the other mode the table is
    // entered and left again.
    if (!binder.get_mode()) {
        // Indexes start at 1 and end at the first missing one. Entries already present are
        // refilled in place: with one in the list and three declared, the first is reused and two
        // are added.
        for (int index = 1; binder.enter_index(index); ++index) {
            if (index > static_cast<int>(rejects.size())) {
                rejects.push_back(std::make_unique<reject_entry>());
            }
            reject_entry& entry = *rejects[index - 1];
            declare_property(binder, "item_name", &entry.item_name, kVarString,
                             "Name of the item that is rejected.", "");
            declare_property(binder, "text", &entry.text, kVarGameString,
                             "String that is displayed.", "");
            declare_property(binder, "on_reject", &entry.on_reject, kVarFunction,
                             "Function executed when the item is rejected.", "");
            binder.leave();
        }
    }
    binder.leave();
}

void object::fx_attach(std::unique_ptr<fx> effect) {
    effects.push_back(std::move(effect));
}

// Gives the first effect of that name, or null. The object keeps ownership, so the pointer must
// not be deleted.
fx* object::fx_find(const TString& effect_name) const {
    for (const auto& effect : effects) {
        if (effect->name == effect_name) {
            return effect.get();
        }
    }
    return nullptr;
}

void register_object_kind_parents(message_mngr& manager) {
    // Each pair is a kind and its parent, and the links chain: 16 leads to 15, then 14, 10 and 2.
    // A new kind needs a pair here to be linked to its parent.
    const int pairs[][2] = {{10, 2},  {9, 2},   {11, 10}, {12, 10}, {13, 10}, {14, 10}, {18, 14},
                            {15, 14}, {16, 15}, {17, 15}, {20, 14}, {21, 14}, {22, 14}, {19, 14},
                            {23, 22}, {24, 22}, {25, 22}, {27, 14}, {28, 14}, {26, 22}};
    for (const auto& pair : pairs) {
        manager.set_kind_parent(pair[0], pair[1]);
    }
}
