// Ogg Theora clips made by the tests with libtheora's encoder: any picture size and offset,
// each pixel format, frames filled by a function of the frame and pixel, with ways to damage
// the result (a changed identification header, a packet the decoder refuses).
#pragma once

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KS50::test {

struct TYuv {
    std::uint8_t y, cb, cr;
};

// Grey in the middle of the video range; converts to 128, 128, 128.
constexpr TYuv kGrey{126, 128, 128};

struct TClipOptions {
    int width = 32;
    int height = 24;
    int pictureX = 0;
    int pictureY = 0;
    th_pixel_fmt format = TH_PF_420;
    int frames = 3;
    int fpsNumerator = 25;
    int fpsDenominator = 1;
    // The colour of picture pixel (x, y) in frame `frame`.
    std::function<TYuv(int frame, int x, int y)> colour = [](int, int, int) { return kGrey; };
    // Edits the identification header's bytes before they are written.
    std::function<void(std::vector<unsigned char>&)> patchHeader;
    // Every frame a key frame by default: a frame lost to damage then costs that frame alone.
    int keyframeInterval = 1;
    // After this frame, a data packet the decoder cannot take (-1: none).
    int refusedPacketAfter = -1;
};

// Colours whose conversions are exact: the integer form of the reference values.
constexpr TYuv kRed{81, 90, 240};    // 0xFFFF0000
constexpr TYuv kGreen{145, 54, 34};  // 0xFF00FF01
constexpr TYuv kBlue{41, 240, 110};  // 0xFF0000FF

// A clip of `frames` frames all of one colour.
inline TClipOptions Flat(TYuv colour, int frames = 3) {
    TClipOptions clip;
    clip.frames = frames;
    clip.colour = [colour](int, int, int) { return colour; };
    return clip;
}

// Field positions in the identification header.
constexpr int kHeaderMacroblocksWide = 10;  // 16 bits
constexpr int kHeaderPictureWidth = 14;     // 24 bits
constexpr int kHeaderPictureHeight = 17;    // 24 bits
constexpr int kHeaderFpsNumerator = 22;     // 32 bits
constexpr int kHeaderFpsDenominator = 26;   // 32 bits

// Writes `bytes` big-endian bytes of `value` at `at`.
inline void PutBigEndian(std::vector<unsigned char>& packet, int at, int bytes,
                         std::uint32_t value) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8) {
        packet[size_t(at + i)] = static_cast<unsigned char>(value & 0xFF);
    }
}

inline void AppendPages(ogg_stream_state& stream, std::string& out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    }
}

// The pages of an Ogg file, each with its header.
inline std::vector<std::string> SplitPages(const std::string& bytes) {
    std::vector<std::string> pages;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, long(bytes.size()));
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) > 0) {
        pages.emplace_back(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        pages.back().append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    }
    ogg_sync_clear(&sync);
    return pages;
}

// The clip's bytes; every frame is on a page of its own, so a cut between pages loses whole
// frames only. Empty when the encoder refuses the format.
inline std::string MakeTheoraClip(const TClipOptions& clip) {
    th_info info;
    th_info_init(&info);
    info.frame_width = std::uint32_t(clip.pictureX + clip.width + 15) & ~15u;
    info.frame_height = std::uint32_t(clip.pictureY + clip.height + 15) & ~15u;
    info.pic_width = std::uint32_t(clip.width);
    info.pic_height = std::uint32_t(clip.height);
    info.pic_x = std::uint32_t(clip.pictureX);
    info.pic_y = std::uint32_t(clip.pictureY);
    info.pixel_fmt = clip.format;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.quality = 63;
    info.target_bitrate = 0;
    info.fps_numerator = std::uint32_t(clip.fpsNumerator);
    info.fps_denominator = std::uint32_t(clip.fpsDenominator);
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    std::string out;
    if (encoder == nullptr) {
        th_info_clear(&info);
        return out;
    }
    ogg_uint32_t interval = ogg_uint32_t(clip.keyframeInterval);
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof(interval));
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7E0);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    std::vector<unsigned char> identification;
    for (int header = 0; th_encode_flushheader(encoder, &comment, &packet) > 0; ++header) {
        if (header == 0 && clip.patchHeader) {
            identification.assign(packet.packet, packet.packet + packet.bytes);
            clip.patchHeader(identification);
            packet.packet = identification.data();
        }
        ogg_stream_packetin(&stream, &packet);
        if (header == 0) {
            AppendPages(stream, out, true);  // the stream begins on a page of its own
        }
    }
    AppendPages(stream, out, true);

    const int shiftX = clip.format == TH_PF_444 ? 0 : 1;
    const int shiftY = clip.format == TH_PF_420 ? 1 : 0;
    const int width = int(info.frame_width);
    const int height = int(info.frame_height);
    std::vector<std::uint8_t> planes[3];
    th_ycbcr_buffer buffer;
    for (int p = 0; p < 3; ++p) {
        buffer[p].width = p == 0 ? width : width >> shiftX;
        buffer[p].height = p == 0 ? height : height >> shiftY;
        buffer[p].stride = buffer[p].width;
        planes[p].resize(size_t(buffer[p].width) * size_t(buffer[p].height));
        buffer[p].data = planes[p].data();
    }
    auto clamp = [](int v, int high) { return v < 0 ? 0 : (v > high ? high : v); };
    for (int frame = 0; frame < clip.frames; ++frame) {
        for (int p = 0; p < 3; ++p) {
            const int sx = p == 0 ? 0 : shiftX;
            const int sy = p == 0 ? 0 : shiftY;
            for (int row = 0; row < buffer[p].height; ++row) {
                for (int column = 0; column < buffer[p].width; ++column) {
                    // Padding outside the picture repeats its nearest edge.
                    const int x = clamp((column << sx) - clip.pictureX, clip.width - 1);
                    const int y = clamp((row << sy) - clip.pictureY, clip.height - 1);
                    const TYuv c = clip.colour(frame, x, y);
                    planes[p][size_t(row) * size_t(buffer[p].stride) + size_t(column)] =
                        p == 0 ? c.y : (p == 1 ? c.cb : c.cr);
                }
            }
        }
        th_encode_ycbcr_in(encoder, buffer);
        while (th_encode_packetout(encoder, frame + 1 == clip.frames, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            AppendPages(stream, out, true);
        }
        if (frame == clip.refusedPacketAfter) {
            // A header-type packet where data belongs.
            unsigned char junk[] = {0x81, 'j', 'u', 'n', 'k'};
            ogg_packet refused = packet;
            refused.packet = junk;
            refused.bytes = sizeof(junk);
            refused.b_o_s = refused.e_o_s = 0;
            ogg_stream_packetin(&stream, &refused);
            AppendPages(stream, out, true);
        }
    }
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return out;
}

}  // namespace KS50::test
