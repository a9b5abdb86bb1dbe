// The jigsaw puzzle: a draggable sprite object that owns the pictures of the pieces (`num_x`
// by `num_y` of them, named `piece_base` plus a two-digit number from 00, row by row), and a
// piece object that stands for the piece being moved and shows the piece its jigsaw chose for
// it, so the drag controller, which prints a dragged entity where the pointer is, shows the
// right piece. The rules (which piece goes where, when the picture is whole) are the scene's
// Lua, through the draggable's hooks; the script chooses the piece the piece object shows and
// prints pieces anywhere, typically from a hook that runs every frame.
//
// A script's mistakes stay harmless: a piece number outside 1..`num_x` x `num_y`, a piece
// object the jigsaw could not resolve, or a piece object without a jigsaw make the call do
// nothing but a log line; a missing piece file leaves that piece's picture empty.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/ent_texture.h"
#include "game/model/obj_ref.h"
#include "game/objects/message_kind.h"
#include "game/objects/obj_draggable.h"
#include "game/objects/object.h"

class obj_jigsaw;

// Stands for the moved piece; draws nothing of its own but through `draw_at`. Keeps the kind
// of a plain object.
class obj_jigsaw_piece : public object {
public:
    obj_jigsaw_piece() = default;
    // Its jigsaw forgets it: the two go with their scene, in either order.
    ~obj_jigsaw_piece() override;

    // The jigsaw's picture of `piece` at (px, py), with this object's scale and alpha.
    void draw_at(float px, float py) override;

    // Set by the jigsaw's init; not owned.
    obj_jigsaw* jigsaw = nullptr;
    // From 1.
    int piece = 1;
};

class obj_jigsaw : public obj_draggable {
public:
    // Pieces across and down a scene entry or a saved game may ask for: each is a picture
    // loaded when the jigsaw starts.
    static constexpr int kMaxPiecesPerSide = 64;

    // The file name of the picture with number k (from 0).
    static constexpr const char* kPieceFileFormat = "%s%02i.png";

    obj_jigsaw();
    // Its piece object forgets it.
    ~obj_jigsaw() override;

    // The draggable's properties, then "piece_base", "num_x", "num_y", "piece_obj".
    void declare_properties(var_bind_callback& binder) override;
    // The draggable's init; the piece object resolved in this object's scene and given this
    // jigsaw; then the pictures of the pieces, row by row.
    void init() override;

    // Picture `number` (from 1) at (px, py) with the scale and alpha given, which it keeps.
    void piece_print(int number, float px, float py, float s, float a);
    // The piece object shows piece `number` from now on.
    void piece_set(int number);
    int piece_count() const { return static_cast<int>(piece_images.size()); }
    // The picture of piece `number` (from 1); null outside the pieces.
    ent_texture* piece_image(int number) const;
    // The piece object's jigsaw lets go of it (it is going).
    void piece_forget(obj_jigsaw_piece* going);

    KS50::TString piece_base;
    int num_x = 0;
    int num_y = 0;
    obj_ref piece_obj;
    // The resolved piece object, not owned; null when `piece_obj` names none.
    obj_jigsaw_piece* piece = nullptr;
    std::vector<std::unique_ptr<ent_texture>> piece_images;
};

// "jigsaw_set_piece": the jigsaw's piece object shows the piece.
class msg_jigsaw_set_piece : public message_kind<obj_jigsaw> {
public:
    msg_jigsaw_set_piece();
    int piece = 0;
    void run(obj_jigsaw& target) override { target.piece_set(piece); }
};

// "print_jigsaw_piece": prints a piece of the jigsaw at a place, scale and alpha.
class msg_print_jigsaw_piece : public message_kind<obj_jigsaw> {
public:
    msg_print_jigsaw_piece();
    int piece = 0;
    float x = 0;
    float y = 0;
    float s = 1;
    float a = 1;
    void run(obj_jigsaw& target) override { target.piece_print(piece, x, y, s, a); }
};
