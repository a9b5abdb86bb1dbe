/*
 * Gives the messages for scene entities their script names, realms, help texts and argument rows,
 * along with the bodies of several of them. A row ties a script-side name and type to a member of
 * the message: inputs are in those members before run is called, and a query leaves its answer in
 * the member behind its "reply" row. The bodies run through message_kind, which calls them only
 * when the target is of the right class, so they use it without further checks.
 */
#include "game/objects/messages_2d.h"

#include "game/model/game_log.h"
#include "game/model/game_string.h"

// Only reports the bad number; the caller must skip the action itself.
void message_log_out_of_range(const message& item, const entity& target, const char* what,
                              int value) {
    game_log("messages", "Message '%s' to '%s': no %s %i; nothing done.", item.name.CStr(),
             target.name.CStr(), what, value);
}

msg_pos_set::msg_pos_set() : message_kind("pos_set", kKindEnt2d, "Sets the pos of an ent_2d.") {
    // A row pairs a type constant with a member's address and nothing here checks that they agree,
    // so changing a member's type means changing its row too.
    declare({{"x", kVarFloat, &x}, {"y", kVarFloat, &y}});
}

msg_pos_corner_set::msg_pos_corner_set()
    : message_kind("pos_corner_set", kKindEnt2d, "Sets the position of the corner of an ent_2d.") {
    declare({{"x", kVarFloat, &x}, {"y", kVarFloat, &y}});
}

msg_print_at::msg_print_at()
    : message_kind("print_at", kKindEnt2d,
                   "Asks the entity to be printed in a position in the screen. This doesn't "
                   "modify the actual x, y values of the entity.") {
    declare({{"x", kVarFloat, &x}, {"y", kVarFloat, &y}});
}

msg_alpha_set::msg_alpha_set()
    : message_kind("alpha_set", kKindEnt2d, "Sets the alpha of an ent_2d.") {
    declare({{"a", kVarFloat, &a}});
}

msg_scale_set::msg_scale_set()
    : message_kind("scale_set", kKindEnt2d, "Sets the scale of an ent_2d.") {
    declare({{"s", kVarFloat, &s}});
}

msg_scale_xy_set::msg_scale_xy_set()
    : message_kind("scale_xy_set", kKindEnt2d, "Sets the scale of an ent_2d independently.") {
    declare({{"s_x", kVarFloat, &s_x}, {"s_y", kVarFloat, &s_y}});
}

msg_rotation_set::msg_rotation_set()
    : message_kind("rotation_set", kKindEnt2d, "Sets the rotation of an ent_2d.") {
    declare({{"r", kVarFloat, &r}});
}

msg_color_set::msg_color_set()
    : message_kind("color_set", kKindEnt2d, "Sets the color of an ent_2d") {
    // The colour is passed as a plain integer, not as a text or as separate channels.
    declare({{"c", kVarInt, &c}});
}

// The question mark is part of the name a script uses. The answer is declared as a row just as an
// input is.
msg_x::msg_x() : message_kind("x?", kKindEnt2d, "Returns the x coord of an ent_2d") {
    declare({{"reply", kVarFloat, &reply}});
}

void msg_x::run(ent_2d& target) {
    float y = 0;
    // pos_get writes both coordinates, so the unwanted one goes to a local that is dropped.
    target.pos_get(reply, y);
}

msg_y::msg_y() : message_kind("y?", kKindEnt2d, "Returns the y coord of an ent_2d") {
    declare({{"reply", kVarFloat, &reply}});
}

void msg_y::run(ent_2d& target) {
    float x = 0;
    target.pos_get(x, reply);
}

msg_x_corner::msg_x_corner()
    : message_kind("x_corner?", kKindEnt2d,
                   "Returns the x coord of an ent_2d's upper left corner") {
    declare({{"reply", kVarFloat, &reply}});
}

void msg_x_corner::run(ent_2d& target) {
    float x = 0, y = 0;
    int width = 0, height = 0;
    target.pos_get(x, y);
    target.size_get(width, height);
    // The entity's position is its centre, so the corner lies half the scaled width to the left: x
    // 100, width 50 and scale_x 2 give 100 - 50 * 2 / 2 = 50. The product is a float before the
    // division, so an odd width keeps its half: width 5 at scale 1 takes off 2.5.
    reply = x - width * target.scale_x / 2;
}

msg_y_corner::msg_y_corner()
    : message_kind("y_corner?", kKindEnt2d,
                   "Returns the y coord of an ent_2d's upper left corner") {
    declare({{"reply", kVarFloat, &reply}});
}

void msg_y_corner::run(ent_2d& target) {
    float x = 0, y = 0;
    int width = 0, height = 0;
    target.pos_get(x, y);
    target.size_get(width, height);
    // The same step upwards, since y grows downwards: y 80, height 30 and scale_y 0.5 give 80 -
    // 7.5 = 72.5.
    reply = y - height * target.scale_y / 2;
}

msg_dx::msg_dx() : message_kind("dx?", kKindEnt2d, "Returns the width of an ent_2d") {
    declare({{"reply", kVarInt, &reply}});
}

void msg_dx::run(ent_2d& target) {
    int height = 0;
    // The scale is not applied here, unlike in the corner queries: an entity 50 wide at scale_x 2
    // still answers 50.
    target.size_get(reply, height);
}

msg_dy::msg_dy() : message_kind("dy?", kKindEnt2d, "Returns the height of an ent_2d") {
    declare({{"reply", kVarInt, &reply}});
}

void msg_dy::run(ent_2d& target) {
    int width = 0;
    target.size_get(width, reply);
}

msg_rotation::msg_rotation()
    : message_kind("rotation?", kKindEnt2d, "Returns the rotation of an ent_2d") {
    declare({{"reply", kVarFloat, &reply}});
}

msg_alpha::msg_alpha() : message_kind("alpha?", kKindEnt2d, "Returns the alpha of an ent_2d") {
    declare({{"reply", kVarFloat, &reply}});
}

msg_clickable_set::msg_clickable_set()
    : message_kind("clickable_set", kKindEnt2d, "Sets the clickable state of an ent_2d.") {
    declare({{"clickable", kVarBool, &clickable}});
}

msg_tooltip_set::msg_tooltip_set()
    : message_kind("tooltip_set", kKindEnt2d,
                   "Sets the tooltip of an ent_2d. id is the string id; an empty id clears it.") {
    declare({{"id", kVarString, &id}});
}

void msg_tooltip_set::run(ent_2d& target) {
    // An empty id skips the string lookup and stores an empty text, which is how a script removes
    // a tooltip.
    target.tooltip = id.IsEmpty() ? KS50::TString() : game_string(id);
}

msg_flip_set::msg_flip_set()
    : message_kind("flip_set", kKindEnt2d, "Sets the flip state of an ent_2d.") {
    declare({{"h", kVarBool, &h}, {"v", kVarBool, &v}});
}

void msg_flip_set::run(ent_2d& target) {
    // Both axes are written on each send, so a script that wants to turn only one must also pass
    // the present state of the other.
    target.mirror_h = h;
    target.mirror_v = v;
}

// From here on the messages belong to the kKindObject realm instead of the kKindEnt2d one above.
msg_click::msg_click()
    : message_kind("click", kKindObject,
                   "Clicks object in position x, y relative to object position.") {
    declare({{"x", kVarFloat, &x}, {"y", kVarFloat, &y}});
}

msg_click_x_get::msg_click_x_get()
    : message_kind("click_x?", kKindObject,
                   "X position object was clicked on. Works after on_click. Absolute.") {
    declare({{"reply", kVarFloat, &reply}});
}

msg_click_y_get::msg_click_y_get()
    : message_kind("click_y?", kKindObject,
                   "Y position object was clicked on. Works after on_click. Absolute.") {
    declare({{"reply", kVarFloat, &reply}});
}

msg_activate::msg_activate()
    : message_kind("activate", kKindObject, "Activates the object. Legit proccess.") {
    declare({{"activate", kVarBool, &activate}});
}

msg_active::msg_active() : message_kind("active?", kKindObject, "Return if the object is active.") {
    declare({{"reply", kVarBool, &reply}});
}

msg_string_set::msg_string_set()
    : message_kind("string_set", kKindObject,
                   "Sets the string for an object. id is the string id and par# are the "
                   "parameters. 1 <= # <= 3") {
    declare({{"id", kVarString, &id},
             {"par1", kVarString, &par1},
             {"par2", kVarString, &par2},
             {"par3", kVarString, &par3}});
}

void msg_string_set::run(object& target) {
    // The three parameters are passed on whether or not the script gave them. Unlike in
    // tooltip_set, an empty id has no special case and goes to the lookup as it is.
    target.string_set(game_string(id, par1, par2, par3));
}

msg_string_plain_set::msg_string_plain_set()
    : message_kind("string_plain_set", kKindObject,
                   "Sets the string for an object. txt is the plain text that will be set (no "
                   "string id conversion)") {
    declare({{"txt", kVarString, &txt}});
}

msg_use::msg_use()
    : message_kind("use?", kKindObject,
                   "Uses the object with an item by simulating a click in position x, y.") {
    // This one carries data both ways: the item and the position go in, and the reply comes out
    // through the same table.
    declare({{"item", kVarObject, &item},
             {"x", kVarFloat, &x},
             {"y", kVarFloat, &y},
             {"reply", kVarBool, &reply}});
}

msg_free_set::msg_free_set()
    : message_kind("free_set", kKindObject, "Sets a free field with text.") {
    declare({{"free", kVarString, &free}});
}

msg_free_get::msg_free_get()
    : message_kind("free?", kKindObject, "Gets the free field previously stored with set_free.") {
    declare({{"reply", kVarString, &reply}});
}

msg_simple_drag_nfo::msg_simple_drag_nfo()
    : message_kind("simple_drag_nfo", kKindObject,
                   "Fills a table with information about the dragging going on. dx, dy, "
                   "finished.") {
    // The answer goes into a table the script supplies rather than into a reply row, because it
    // has three parts.
    declare({{"tab", kVarLuaTable, &tab}});
}

void msg_simple_drag_nfo::run(object& target) {
    // Without a table nothing is written, yet execute still reports success because the target's
    // class matched. The table may be used only during run: execute releases table arguments right
    // after it.
    if (tab) {
        tab->SetNumber("dx", target.drag_dx);
        tab->SetNumber("dy", target.drag_dy);
        tab->SetBool("finished", target.drag_finished);
    }
}

msg_set_fade_time::msg_set_fade_time()
    : message_kind("fade_time_set", kKindObject, "Sets the fader's time.") {
    // The time is a single float, passed on with no range check at this point.
    declare({{"t", kVarFloat, &t}});
}
