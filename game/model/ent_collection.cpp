/*
 * Owns the frames through unique pointers and keeps a plain pointer, current, to the one being
 * shown, so whatever removes a frame must also reset current. Frames come in by number from files
 * or one at a time; select then chooses one and hands it the collection's look, and drawing and
 * size queries go to that frame. Indexes are 1-based, 0 meaning nothing shown, while the vector is
 * 0-based. The count mirrors the vector's size and has to be updated with it.
 */
#include "game/model/ent_collection.h"

#include <utility>

#include "core/text/format.h"
#include "game/model/ent_texture.h"
#include "game/model/game_log.h"
#include "game/model/path_helper.h"
#include "game/model/var_bind.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "collection";

}  // namespace

ent_collection::ent_collection() : ent_collection(kKindEntCollection, "ent_collection") {}

ent_collection::ent_collection(int kind_id, const char* kind_text) : ent_2d(kind_id, kind_text) {}

ent_collection::~ent_collection() {
    // Virtual calls no longer reach a derived class here, so the call names the version that runs.
    ent_collection::clear();
}

void ent_collection::init() {
    if (file_base.IsNotEmpty() && file_ext.IsNotEmpty()) {
        load_frames(file_base, file_ext);
    }
}

void ent_collection::alpha_set(float a) {
    ent_2d::alpha_set(a);
    if (current != nullptr) {
        current->alpha_set(a);
    }
}

void ent_collection::declare_layout_properties(var_bind_callback& binder) {
    declare_property(binder, "file_ext", &file_ext, kVarString, "Extension of the frame files.",
                     "");
    declare_property(binder, "file_base", &file_base, kVarString,
                     "Base name of the numbered frame files.", "");
    ent_2d::declare_layout_properties(binder);
}

void ent_collection::draw_at(float px, float py) {
    if (current != nullptr) {
        current->draw_at(px, py);
    }
}

void ent_collection::size_get(int& w, int& h) const {
    if (current != nullptr) {
        current->size_get(w, h);
    }
}

std::unique_ptr<ent_2d> ent_collection::picture_frame(const TString& found_file) {
    auto picture = std::make_unique<ent_texture>();
    picture->load_image(found_file);
    return picture;
}

int ent_collection::load_frames(const TString& base, const TString& extension) {
    int loaded = 0;
    // Numbering starts at 0 and a gap ends it: with base "btn" and extension "png", files
    // btn0000.png, btn0001.png and btn0003.png load two frames.
    for (int n = 0;; ++n) {
        const TString found =
            path_helper::find(KS50::Format("%s%04i.%s", base.CStr(), n, extension.CStr()));
        if (found.IsEmpty()) {
            break;
        }
        std::unique_ptr<ent_2d> frame = picture_frame(found);
        // The size has to be read before the frame is moved away below. It is taken from the first
        // frame of this call, even if the set already held others.
        if (loaded == 0) {
            size_set(frame->width, frame->height);
        }
        // The virtual call lets a derived class keep its own count in step, as ent_animation does
        // with its steps.
        add_frame(std::move(frame));
        ++loaded;
    }
    return loaded;
}

void ent_collection::add_frame(std::unique_ptr<ent_2d> frame) {
    frames.push_back(std::move(frame));
    count = static_cast<int>(frames.size());
}

void ent_collection::item_set(std::unique_ptr<ent_2d> frame, int index) {
    if (index < 1) {
        return;
    }
    // A frame the collection holds already stays where it is and keeps its one owner: taking
    // it a second time would delete it twice.
    for (int i = 1; frame != nullptr && i <= count; ++i) {
        if (frames[i - 1].get() == frame.get()) {
            if (i != index) {
                game_log(kChannel, "Frame %d is already held; not put at %d", i, index);
            }
            // The vector's own pointer goes on owning the frame, so the parameter must give it up
            // without deleting it.
            frame.release();
            return;
        }
    }
    if (index <= count) {
        // The replaced frame goes: nothing else holds it, and the shown one must not dangle.
        if (current == frames[index - 1].get()) {
            current = nullptr;
            current_index = 0;
        }
        frames[index - 1] = std::move(frame);
        return;
    }
    // With 2 frames and index 5, this adds empty entries 3 and 4, and the frame lands at 5.
    frames.resize(index - 1);
    frames.push_back(std::move(frame));
    count = static_cast<int>(frames.size());
}

ent_2d* ent_collection::frame_at(int index) const {
    return index >= 1 && index <= count ? frames[index - 1].get() : nullptr;
}

void ent_collection::select(int index) {
    current = frame_at(index);
    if (current == nullptr) {
        current_index = 0;
        return;
    }
    // The look is copied at this moment. In this class only alpha_set passes a later change on to
    // the shown frame; the rest waits for the next select.
    current_index = index;
    current->pos_set(x, y);
    current->scale_xy_set(scale_x, scale_y);
    current->alpha_set(alpha);
    current->rotation_set(rotation);
    current->color_set(color);
    current->mirror_h = mirror_h;
    current->mirror_v = mirror_v;
}

void ent_collection::clear() {
    // The pointer is dropped before the frames are destroyed, so it never refers to a deleted one.
    current = nullptr;
    current_index = 0;
    frames.clear();
    count = 0;
}
