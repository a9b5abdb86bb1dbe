// The gaming area: the entity through which the game window's drags reach the current scene.
// The board owns one, sized to the window "gaming_area" and registered as a drag target after
// the inventory. A drag begins on one of the shown scene's draggables, the objects that
// `add_drag_on` named (the scene keeps that list, so a scene shown again or resumed from a save
// has it); an inventory item dropped on an object becomes that object's `item_use`; a cancelled
// item drag returns the item to the inventory. Drags are routed only while the state "game" is
// active.
#pragma once

#include "game/model/entity.h"

class board;
class object;
class scene;

class ent_scene : public ent_2d {
public:
    ent_scene();

    ent_2d* drag_begin(float px, float py, float& grab_x, float& grab_y) override;
    bool drag_end(ent_2d* dragged, float px, float py) override;
    void drag_end_return(ent_2d* dragged, bool accepted, bool elsewhere) override;
    void drag_leave(ent_2d* dragged) override;

    // Shows the scene (or none); the object a drag began on in the scene shown before is
    // forgotten.
    void show(scene* shown);
    // Adds an object of the shown scene to that scene's draggables; false for anything else.
    bool draggable_add(entity* candidate);
    // Whether the object is one of the shown scene's draggables.
    bool is_draggable(const object* candidate) const;
    // Forgets the scene: the object a drag began on, when it is one of the scene's, and the
    // scene if it is shown.
    void forget(const scene* doomed);

    scene* shown_scene = nullptr;
    // The draggable the current or the last drag began on: it hears how the drag ended.
    object* drag_target = nullptr;
    board* owner_board = nullptr;

private:
    // The hovered entity of the entity layer as an object of the shown scene, or null.
    object* candidate() const;
    bool game_active() const;
};
