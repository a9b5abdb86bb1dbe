/*
 * Passes a movie's end function from the pending slot to the started slot when the movie starts,
 * and calls it from update once no video is playing.
 */
#include "game/flow/theora_manager.h"

#include "core/script/lua_function.h"
#include "game/flow/board_links.h"
#include "game/model/math_functions.h"

theora_manager::theora_manager() = default;

theora_manager::~theora_manager() = default;

void theora_manager::request(const KS50::TString& name, std::unique_ptr<KS50::TLuaFunction> ended) {
    video_name = name;
    video_pending = true;
    pending_ended_ = std::move(ended);
}

void theora_manager::start_pending() {
    if (!video_pending) {
        return;
    }
    // The flag and the function are taken before playing, so a request made during play_video
    // stays pending.
    video_pending = false;
    started_ended_ = std::move(pending_ended_);
    play_video(video_name);
}

void theora_manager::update() {
    if (started_ended_ == nullptr || board_window_links::get().video_playing()) {
        return;
    }
    // Taken first: the function may ask for another movie.
    const std::unique_ptr<KS50::TLuaFunction> ended = std::move(started_ended_);
    ended->Call(0);
}
