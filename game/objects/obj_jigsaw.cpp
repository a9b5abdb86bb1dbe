/*
 * Ties a jigsaw to the one object that stands for its moved piece, and loads and prints the piece
 * pictures. `init` looks the piece object up by name and links the two both ways; each destructor
 * clears the other side's pointer to what is going. Drawing the piece object leads back through
 * `piece_print` to the jigsaw's picture of the number last chosen with `piece_set`. Numbers from
 * scripts start at 1 while files and the picture list start at 0, and `piece_image` is where one
 * becomes the other.
 */
#include "game/objects/obj_jigsaw.h"

#include "core/text/format.h"
#include "game/model/game_log.h"
#include "game/model/object_registry.h"
#include "game/model/path_helper.h"
#include "game/model/var_bind.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "jigsaw";

}  // namespace

obj_jigsaw_piece::~obj_jigsaw_piece() {
    if (jigsaw != nullptr) {
        jigsaw->piece_forget(this);
    }
}

void obj_jigsaw_piece::draw_at(float px, float py) {
    if (jigsaw == nullptr) {
        game_log(kChannel, "Jigsaw piece %s: no jigsaw to draw from", name.CStr());
        return;
    }
    // The print takes a single factor for both axes, so only the horizontal scale counts here.
    jigsaw->piece_print(piece, px, py, scale_x, alpha_get());
}

obj_jigsaw::obj_jigsaw() {
    // A draggable of its own kind: the jigsaw's messages are addressed to this kind, the
    // draggable's reach it through the kind's parent.
    kind = kKindObjJigsaw;
    kind_name = "obj_jigsaw";
}

obj_jigsaw::~obj_jigsaw() {
    // Another jigsaw's `init` may have claimed the same piece object since; that link must stay.
    if (piece != nullptr && piece->jigsaw == this) {
        piece->jigsaw = nullptr;
    }
}

void obj_jigsaw::declare_properties(var_bind_callback& binder) {
    obj_draggable::declare_properties(binder);
    declare_property(binder, "piece_base", &piece_base, kVarString, "", "");
    declare_int_property(binder, "num_x", &num_x, 0, kMaxPiecesPerSide, "", "");
    declare_int_property(binder, "num_y", &num_y, 0, kMaxPiecesPerSide, "", "");
    var_bind_desc piece_desc;
    piece_desc.member = &piece_obj;
    piece_desc.type = kVarObject;
    piece_desc.help = "";
    piece_desc.context = registry;
    binder.bind(piece_desc, "piece_obj");
}

void obj_jigsaw::init() {
    obj_draggable::init();
    // A repeated `init` may resolve another object, so the old piece object is released first;
    // otherwise it would go on drawing from this jigsaw.
    if (piece != nullptr && piece->jigsaw == this) {
        piece->jigsaw = nullptr;
    }
    piece = nullptr;
    piece_obj.target = nullptr;
    if (piece_obj.name.IsNotEmpty()) {
        // Its own scene's object of the name, whichever scene is current while it loads.
        entity* found = object_map_find(registry, scene_record, piece_obj.name);
        // The target keeps whatever object was found, even one of the wrong type. The cast gives
        // null both for that and for a name not found, so both end in the same log line.
        piece_obj.target = found;
        piece = dynamic_cast<obj_jigsaw_piece*>(found);
        if (piece == nullptr) {
            game_log(kChannel, "Jigsaw %s: %s is no jigsaw piece of its scene", name.CStr(),
                     piece_obj.name.CStr());
        }
    }
    if (piece != nullptr) {
        piece->jigsaw = this;
    }

    // Emptied first, or a repeated `init` would append a second set and shift `piece_count`. `k`
    // runs on across rows: with `num_x` 4, row 1, column 2 is k = 6, so the file ends in "06.png"
    // and scripts call it piece 7.
    piece_images.clear();
    int k = 0;
    for (int row = 0; row < num_y; ++row) {
        for (int column = 0; column < num_x; ++column) {
            // A missing file is reported by the lookup and leaves the picture empty: one lost
            // piece must not end the game.
            const TString file = path_helper::find(KS50::Format(kPieceFileFormat, piece_base, k));
            auto image = std::make_unique<ent_texture>();
            image->load_image(file);
            piece_images.push_back(std::move(image));
            ++k;
        }
    }
}

ent_texture* obj_jigsaw::piece_image(int number) const {
    // The limit is the pictures made, not `num_x` by `num_y`, so before `init` each number is
    // refused. With 12 pictures, 12 gives index 11 and 0 or 13 gives null.
    if (number < 1 || number > piece_count()) {
        return nullptr;
    }
    return piece_images[static_cast<size_t>(number - 1)].get();
}

void obj_jigsaw::piece_print(int number, float px, float py, float s, float a) {
    ent_texture* image = piece_image(number);
    if (image == nullptr) {
        game_log(kChannel, "Jigsaw %s: no piece %d of %d to print", name.CStr(), number,
                 piece_count());
        return;
    }
    image->scale_set(s);
    image->alpha_set(a);
    image->draw_at(px, py);
}

void obj_jigsaw::piece_set(int number) {
    if (piece == nullptr) {
        game_log(kChannel, "Jigsaw %s: no piece object to show piece %d", name.CStr(), number);
        return;
    }
    // Checked before it is stored: a bad number leaves the piece shown before, instead of a log
    // line at each later draw.
    if (piece_image(number) == nullptr) {
        game_log(kChannel, "Jigsaw %s: no piece %d of %d to show", name.CStr(), number,
                 piece_count());
        return;
    }
    piece->piece = number;
}

void obj_jigsaw::piece_forget(obj_jigsaw_piece* going) {
    if (piece == going) {
        piece = nullptr;
        // The reference points at the same dying object, so it is cleared too; its name stays, and
        // a later `init` can look it up again.
        piece_obj.target = nullptr;
    }
}

msg_jigsaw_set_piece::msg_jigsaw_set_piece()
    : message_kind("jigsaw_set_piece", kKindObjJigsaw,
                   "Sets the piece number in the piece object.") {
    declare({{"piece", kVarInt, &piece}});
}

msg_print_jigsaw_piece::msg_print_jigsaw_piece()
    : message_kind("print_jigsaw_piece", kKindObjJigsaw, "Prints a jigsaw piece in a position.") {
    declare({{"piece", kVarInt, &piece},
             {"x", kVarFloat, &x},
             {"y", kVarFloat, &y},
             {"s", kVarFloat, &s},
             {"a", kVarFloat, &a}});
}
