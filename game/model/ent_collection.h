// A 2D entity that owns an indexed set of frame entities (normally pictures) and shows one of
// them: the numbered pictures of a button's states, the frames of an animation. Frames are
// counted from 1; an entry may be empty. Entity kind 3, layout kind "collection".
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/entity.h"

class ent_collection : public ent_2d {
public:
    ent_collection();
    ~ent_collection() override;

    // Loads the numbered frames when both file_base and file_ext are set.
    void init() override;
    // The collection's alpha and the shown frame's.
    void alpha_set(float a) override;
    // "file_ext" and "file_base", then the 2D entity's layout properties.
    void declare_layout_properties(var_bind_callback& binder) override;
    // Draws the shown frame at the point; nothing without one.
    void draw_at(float px, float py) override;
    // The shown frame's size; without one the answer is left as it was.
    void size_get(int& w, int& h) const override;

    // Loads base0000.ext, base0001.ext, ... up to the first number whose file is missing, each
    // as a picture frame appended to the set; the first one loaded gives the collection its
    // size. The number of frames loaded.
    virtual int load_frames(const KS50::TString& base, const KS50::TString& extension);
    // Appends the frame (null appends an empty entry).
    virtual void add_frame(std::unique_ptr<ent_2d> frame);

    // Puts the frame at the index (from 1), deleting the one it replaces; past the end, empty
    // entries fill the gap. Index 0 or below is ignored (the frame is deleted). A frame the
    // collection already holds is left where it is (logged when asked to move).
    void item_set(std::unique_ptr<ent_2d> frame, int index);
    // Shows the frame at the index (from 1); an index without a frame shows nothing. The shown
    // frame takes the collection's place, scale, alpha, rotation, colour and mirroring.
    void select(int index);
    int count_get() const { return count; }
    // Deletes every frame; nothing is shown.
    virtual void clear();
    // The frame at the index (from 1); null for an empty entry or an index past the set.
    ent_2d* frame_at(int index) const;

    std::vector<std::unique_ptr<ent_2d>> frames;
    int count = 0;
    int current_index = 0;
    KS50::TString file_base;
    KS50::TString file_ext;
    ent_2d* current = nullptr;

protected:
    ent_collection(int kind_id, const char* kind_text);
    // A picture frame of the found file.
    static std::unique_ptr<ent_2d> picture_frame(const KS50::TString& found_file);
};
