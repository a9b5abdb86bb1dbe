/*
 * Keeps the wanted pointer id apart from the one last applied to the system pointer. set_cursor
 * records the choice and works out an image's offset; apply then shows or hides the system
 * pointer, and draw paints the current image at the mouse. The image list is indexed by id, so its
 * first two slots stay empty for ids 0 and 1, and current_ points into that list without owning
 * anything.
 */
#include "game/flow/cursor_manager.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "game/flow/somnar_cursor.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "game/model/path_helper.h"
#include "platform/platform.h"

using KS50::TString;

namespace {

void ShowSystemPointer(bool visible) {
    if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
        platform->ShowCursor(visible);
    }
}

}  // namespace

// The two empty slots let ids 0 and 1 pass the range check in set_cursor before a configuration is
// loaded.
cursor_manager::cursor_manager() : images_(kFirstImage), show_(&ShowSystemPointer) {}

cursor_manager::~cursor_manager() = default;

cursor_manager& cursor_manager::get() {
    return somnar_cursor::get();
}

void cursor_manager::load_conf(KS50::TScript& script) {
    script.DoFile(kConfigFile);
    images_.clear();
    images_.resize(kFirstImage);
    current_ = nullptr;
    std::unique_ptr<KS50::TLuaTable> pointers = script.GetGlobalTable("pointers");
    if (pointers != nullptr) {
        // Each turn appends exactly one image, even when its file is not found, so the entry
        // number stays equal to the image's index.
        for (int i = kFirstImage; std::unique_ptr<KS50::TLuaTable> entry = pointers->GetTableAt(i);
             ++i) {
            const TString name = entry->GetString("name", "");
            ids_[name] = i;
            auto image = std::make_unique<pointer_image>();
            const TString file = TString(kImageFolder) + name + ".png";
            // A missing picture leaves the pointer drawn as nothing rather than ending the run:
            // the game stays playable with the system pointer's place empty.
            if (path_helper::find(file).IsNotEmpty()) {
                image->load_image(file);
            } else {
                game_log(kChannel, "Pointer image not found: %s", file.CStr());
            }
            image->cx = KS50::ScriptInt(entry->GetNumber("cx", 0), 0, "pointer cx");
            image->cy = KS50::ScriptInt(entry->GetNumber("cy", 0), 0, "pointer cy");
            images_.push_back(std::move(image));
        }
    }
    set_cursor(kSystemPointer);
}

void cursor_manager::image_set(int id, std::unique_ptr<pointer_image> image) {
    if (id < kFirstImage) {
        return;
    }
    if (id >= id_count()) {
        images_.resize(id + 1);
    }
    // The assignment below destroys the old image, so a current_ that points at it moves to the
    // new one first.
    if (current_ == images_[id].get()) {
        current_ = image.get();
    }
    images_[id] = std::move(image);
}

void cursor_manager::unload() {
    images_.clear();
    images_.resize(kFirstImage);
    current_ = nullptr;
    // An image id would now lie beyond the list, so the selection falls back to the system
    // pointer.
    if (id_ >= kFirstImage) {
        id_ = kSystemPointer;
    }
}

void cursor_manager::set_cursor(int n) {
    if (!custom_cursor_ && n != kNoPointer && n != kSystemPointer) {
        return;
    }
    if (n < 0 || n >= id_count()) {
        if (n != refused_) {
            refused_ = n;
            game_log(kChannel, "No pointer with id %i (ids 0 to %i)", n, id_count() - 1);
        }
        return;
    }
    id_ = n;
    // An accepted id arms the log again: with no pointer 9, asking for 9, 9, 1, 9 logs two
    // refusals.
    refused_ = kNoPointer;
    if (n >= kFirstImage) {
        current_ = images_[n].get();
        offset_x_ = 0;
        offset_y_ = 0;
        if (current_ != nullptr) {
            int w = 0;
            int h = 0;
            current_->size_get(w, h);
            // Half the size plus the configured shift: a picture 32 wide with a cx of 4 gets an x
            // offset of 20.
            offset_x_ = w / 2 + current_->cx;
            offset_y_ = h / 2 + current_->cy;
        }
    }
}

void cursor_manager::set_cursor_by_name(const TString& name) {
    auto found = ids_.find(name);
    if (found == ids_.end()) {
        game_log(kChannel, "Unknown pointer name: %s", name.CStr());
        // Storing the unknown name with id 0 makes later lookups succeed, so the line above is
        // logged once per name.
        found = ids_.emplace(name, kNoPointer).first;
    }
    set_cursor(found->second);
}

void cursor_manager::restore_cursor(bool hide) {
    if (hide) {
        set_cursor(kNoPointer);
        return;
    }
    const int remembered = applied_ != kNoPointer ? applied_ : kSystemPointer;
    set_cursor(remembered);
    // set_cursor reports no refusal, so an id that did not change over shows it; id 1 passes both
    // of its checks.
    if (id_ != remembered) {
        set_cursor(kSystemPointer);
    }
    reapply_ = true;
}

void cursor_manager::system_pointer_hide() {
    // With this at 0, an id of 1 or more differs from it, and apply acts without the reapply_
    // flag.
    applied_ = kNoPointer;
    reapply_ = false;
    if (show_) {
        show_(false);
    }
    const mouse_state& mouse = mouse_state::get();
    game_log(kChannel, "Pointer hidden at %.0f, %.0f", mouse.x, mouse.y);
}

void cursor_manager::system_pointer_show() {
    if (show_) {
        show_(true);
    }
    game_log(kChannel, "System pointer shown over a window");
}

int cursor_manager::id_of(const TString& name) const {
    const auto found = ids_.find(name);
    return found != ids_.end() ? found->second : kNoPointer;
}

void cursor_manager::update() {
    apply();
}

void cursor_manager::apply() {
    // Id 0 returns before applied_ is written, so applied_ still holds the pointer that
    // restore_cursor brings back.
    if (id_ == kNoPointer || (id_ == applied_ && !reapply_)) {
        return;
    }
    reapply_ = false;
    applied_ = id_;
    if (show_) {
        show_(id_ == kSystemPointer);
    }
    // The system pointer is not part of the game's pictures: the log says when it came.
    const mouse_state& mouse = mouse_state::get();
    game_log(kChannel, "Pointer %i at %.0f, %.0f", id_, mouse.x, mouse.y);
}

void cursor_manager::draw() {
    // current_ can be null for an image id too: image_set may grow the list past slots that
    // nothing has filled.
    if (id_ == kNoPointer || id_ == kSystemPointer || current_ == nullptr) {
        return;
    }
    const mouse_state& mouse = mouse_state::get();
    current_->draw_at(mouse.x + static_cast<float>(offset_x_),
                      mouse.y + static_cast<float>(offset_y_));
}
