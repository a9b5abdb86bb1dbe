// TMovieDecoder: reads an Ogg Theora movie through the file layer and decodes it frame by
// frame with libtheora's legacy interface. Other streams in the file (sound among them) are
// skipped: movies play without sound. Files come from the game's data and may be damaged, so
// every size the headers claim is checked before anything is allocated for it, and a packet
// the decoder refuses is passed over rather than ending the movie.
#pragma once

#include <ogg/ogg.h>
#include <theora/theora.h>

#include "core/files/file.h"
#include "core/text/string.h"

namespace KS50 {

struct TYuvPicture;

class TMovieDecoder {
public:
    // Data is read in blocks of this many bytes.
    static constexpr int kBlockSize = 131072;

    TMovieDecoder();
    ~TMovieDecoder();
    TMovieDecoder(const TMovieDecoder&) = delete;
    TMovieDecoder& operator=(const TMovieDecoder&) = delete;

    // Opens the movie and reads its headers (closing any movie opened before). The frame rate,
    // or 0 when the file is missing, holds no usable Theora stream, or describes a picture that
    // is empty, larger than the largest texture or without a frame rate.
    float Open(const TString& name);
    // Decodes the next frame. Reads until a frame decodes or the data ends; at the end the
    // buffer's luma stride is 0. Before the first frame the luma plane is null.
    const yuv_buffer& DecodeFrame();
    // Clears the Ogg and Theora states and closes the file.
    void Close();

    // The visible picture's size (not the encoded frame's).
    int GetFrameWidth() const { return frameWidth_; }
    int GetFrameHeight() const { return frameHeight_; }
    // The last decoded frame and the picture inside it; false when there is none.
    bool GetPicture(TYuvPicture* picture) const;

private:
    // One block from the file into the sync buffer; the bytes read (0 at the end).
    int ReadBlock();
    // The next complete page in the sync buffer, passing over damaged ones.
    bool NextBufferedPage();
    // Moves every complete buffered page into the Theora stream.
    void QueueBufferedPages();
    // Steps of Open.
    bool FindTheoraStream();
    bool ReadRemainingHeaders();
    bool HeaderIsUsable() const;

    TFile file_;
    ogg_sync_state sync_;
    ogg_page page_;
    ogg_stream_state stream_;
    theora_info info_;
    theora_comment comment_;
    theora_state state_;
    yuv_buffer frame_;
    bool open_ = false;
    bool haveStream_ = false;
    bool decoding_ = false;
    bool paddedEnd_ = false;
    int headerCount_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
};

}  // namespace KS50
