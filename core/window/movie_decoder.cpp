#include "core/window/movie_decoder.h"

#include <cstring>

#include "core/debug/log.h"
#include "core/files/file_data.h"
#include "core/render/texture.h"
#include "core/text/format.h"
#include "core/window/yuv_picture.h"

namespace KS50 {
namespace {

// Theora's encoded frame is the picture rounded up to whole 16-pixel macroblocks, with the
// picture placed at most 255 pixels in. A frame beyond what the largest picture can need is
// no movie we can show, and the decoder would allocate for it before the first frame.
constexpr ogg_uint32_t kLargestPictureOffset = 255;
constexpr ogg_uint32_t kMacroblockSide = 16;

ogg_uint32_t LargestEncodedSide() {
    const ogg_uint32_t needed = ogg_uint32_t(GetMaxTextureSize()) + kLargestPictureOffset;
    return (needed + kMacroblockSide - 1) / kMacroblockSide * kMacroblockSide;
}

constexpr int kThreeHeaders = 3;
// Header, segment table and 255 segments of 255 bytes.
constexpr int kLargestPage = 27 + 255 + 255 * 255;
static_assert(kLargestPage <= TMovieDecoder::kBlockSize, "one block pads out any page");
constexpr int kPixelFormat420 = 0;
constexpr int kPixelFormat422 = 2;

}  // namespace

TMovieDecoder::TMovieDecoder() {
    std::memset(&sync_, 0, sizeof(sync_));
    std::memset(&page_, 0, sizeof(page_));
    std::memset(&stream_, 0, sizeof(stream_));
    std::memset(&info_, 0, sizeof(info_));
    std::memset(&comment_, 0, sizeof(comment_));
    std::memset(&state_, 0, sizeof(state_));
    std::memset(&frame_, 0, sizeof(frame_));
}

TMovieDecoder::~TMovieDecoder() {
    Close();
}

void TMovieDecoder::Close() {
    if (decoding_) {
        theora_clear(&state_);
    }
    if (haveStream_) {
        ogg_stream_clear(&stream_);
    }
    if (open_) {
        theora_comment_clear(&comment_);
        theora_info_clear(&info_);
        ogg_sync_clear(&sync_);
    }
    file_.Close();
    decoding_ = haveStream_ = open_ = paddedEnd_ = false;
    headerCount_ = frameWidth_ = frameHeight_ = 0;
    std::memset(&frame_, 0, sizeof(frame_));
}

float TMovieDecoder::Open(const TString& name) {
    Close();
    if (!file_.Open(name, kFileRead)) {
        return 0.0f;
    }
    ogg_sync_init(&sync_);
    theora_info_init(&info_);
    theora_comment_init(&comment_);
    open_ = true;
    if (!FindTheoraStream() || !ReadRemainingHeaders() || !HeaderIsUsable() ||
        theora_decode_init(&state_, &info_) != 0) {
        Close();
        return 0.0f;
    }
    decoding_ = true;
    Log(
        Format("Ogg logical stream %lx is Theora %dx%d %.02f fps video\nEncoded frame content "
               "is %dx%d with %dx%d offset\n",
               stream_.serialno, int(info_.width), int(info_.height),
               double(info_.fps_numerator) / info_.fps_denominator, int(info_.frame_width),
               int(info_.frame_height), int(info_.offset_x), int(info_.offset_y)));
    QueueBufferedPages();
    frameWidth_ = int(info_.frame_width);
    frameHeight_ = int(info_.frame_height);
    return float(info_.fps_numerator) / float(info_.fps_denominator);
}

int TMovieDecoder::ReadBlock() {
    char* buffer = ogg_sync_buffer(&sync_, kBlockSize);
    if (buffer == nullptr) {
        return 0;
    }
    int count = file_.Read(buffer, kBlockSize);
    if (count <= 0 && !paddedEnd_) {
        // A damaged length field near the end makes the sync wait for bytes that never come,
        // holding back the whole pages behind it. Zeros up to the largest page let the
        // checksum reject the damaged one; they hold no capture pattern, so no page of their
        // own.
        paddedEnd_ = true;
        count = kLargestPage;
        std::memset(buffer, 0, size_t(count));
    }
    if (count <= 0) {
        return 0;
    }
    ogg_sync_wrote(&sync_, count);
    return count;
}

bool TMovieDecoder::NextBufferedPage() {
    // A damaged page is reported once (the sync skips to the next capture pattern); the pages
    // after it are still there.
    int result;
    while ((result = ogg_sync_pageout(&sync_, &page_)) < 0) {
    }
    return result > 0;
}

void TMovieDecoder::QueueBufferedPages() {
    // Pages of other streams are refused by the stream (their serial numbers differ).
    while (NextBufferedPage()) {
        ogg_stream_pagein(&stream_, &page_);
    }
}

bool TMovieDecoder::FindTheoraStream() {
    // Every stream begins with a page of its own before any stream's data: the first page
    // that begins none ends the search.
    while (ReadBlock() > 0) {
        while (NextBufferedPage()) {
            if (!ogg_page_bos(&page_)) {
                if (haveStream_) {
                    ogg_stream_pagein(&stream_, &page_);
                }
                return haveStream_;
            }
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&page_));
            ogg_stream_pagein(&test, &page_);
            ogg_packet packet;
            if (!haveStream_ && ogg_stream_packetout(&test, &packet) > 0 &&
                theora_decode_header(&info_, &comment_, &packet) == 0) {
                std::memcpy(&stream_, &test, sizeof(test));
                haveStream_ = true;
                headerCount_ = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
    }
    return haveStream_;
}

bool TMovieDecoder::ReadRemainingHeaders() {
    while (headerCount_ < kThreeHeaders) {
        ogg_packet packet;
        const int result = ogg_stream_packetout(&stream_, &packet);
        if (result < 0) {
            return false;
        }
        if (result > 0) {
            if (theora_decode_header(&info_, &comment_, &packet) != 0) {
                return false;
            }
            ++headerCount_;
        } else if (NextBufferedPage()) {
            ogg_stream_pagein(&stream_, &page_);
        } else if (ReadBlock() == 0) {
            return false;
        }
    }
    return true;
}

bool TMovieDecoder::HeaderIsUsable() const {
    const ogg_uint32_t largestPicture = ogg_uint32_t(GetMaxTextureSize());
    const ogg_uint32_t largestFrame = LargestEncodedSide();
    const theora_info& i = info_;
    return i.frame_width > 0 && i.frame_height > 0 && i.frame_width <= largestPicture &&
           i.frame_height <= largestPicture && i.width <= largestFrame &&
           i.height <= largestFrame && i.offset_x + i.frame_width <= i.width &&
           i.offset_y + i.frame_height <= i.height && i.fps_numerator > 0 && i.fps_denominator > 0;
}

const yuv_buffer& TMovieDecoder::DecodeFrame() {
    // One block of data may hold no whole frame: keep reading, or the movie would show a
    // frame twice for every block and fall behind its own clock.
    while (decoding_) {
        ogg_packet packet;
        const int result = ogg_stream_packetout(&stream_, &packet);
        if (result > 0) {
            if (theora_decode_packetin(&state_, &packet) == 0 &&
                theora_decode_YUVout(&state_, &frame_) == 0) {
                return frame_;
            }
            continue;  // a damaged packet: the next one may decode
        }
        if (result < 0) {
            continue;  // data was lost before this packet; the stream goes on after the gap
        }
        if (ReadBlock() == 0) {
            break;
        }
        QueueBufferedPages();
    }
    frame_.y_stride = 0;
    return frame_;
}

bool TMovieDecoder::GetPicture(TYuvPicture* picture) const {
    if (!decoding_ || frame_.y == nullptr || frame_.y_stride == 0) {
        return false;
    }
    picture->planes[0] = frame_.y;
    picture->planes[1] = frame_.u;
    picture->planes[2] = frame_.v;
    picture->strides[0] = frame_.y_stride;
    picture->strides[1] = picture->strides[2] = frame_.uv_stride;
    picture->planeWidths[0] = frame_.y_width;
    picture->planeWidths[1] = picture->planeWidths[2] = frame_.uv_width;
    picture->planeHeights[0] = frame_.y_height;
    picture->planeHeights[1] = picture->planeHeights[2] = frame_.uv_height;
    const int format = int(info_.pixelformat);
    picture->chromaShiftX = format == kPixelFormat420 || format == kPixelFormat422 ? 1 : 0;
    picture->chromaShiftY = format == kPixelFormat420 ? 1 : 0;
    picture->pictureX = int(info_.offset_x);
    picture->pictureY = int(info_.offset_y);
    picture->pictureWidth = frameWidth_;
    picture->pictureHeight = frameHeight_;
    return true;
}

}  // namespace KS50
