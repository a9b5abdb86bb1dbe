// Encodes 16-bit PCM into the bytes of an Ogg Vorbis file with libvorbisenc. Shared by the
// demo-sound generator, the tests (which make their own sound files) and the benchmarks.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vorbis_writer {

inline void AppendPages(ogg_stream_state& stream, std::string& out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    }
}

// The file for interleaved samples (`channels` per frame) at `rate` Hz; quality runs from -0.1
// (smallest) to 1.0. Empty when the encoder refuses the format.
inline std::string Encode(const std::vector<int16_t>& samples, int channels, int rate,
                          float quality = 0.4f) {
    std::string out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "quennary vorbis_writer");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5157);

    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    AppendPages(stream, out, true);  // audio starts on a page of its own

    const size_t frames = samples.size() / size_t(channels);
    const size_t chunk = 1024;
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        const size_t n = std::min(chunk, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (size_t i = 0; i < n; ++i) {
                for (int c = 0; c < channels; ++c) {
                    buffer[c][i] = samples[(done + i) * size_t(channels) + size_t(c)] / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                AppendPages(stream, out, false);
                if (packet.e_o_s) {
                    ended = true;
                }
            }
        }
    }
    AppendPages(stream, out, true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// A sine tone: `seconds` long, the same on every channel, at `amplitude` of full scale.
inline std::vector<int16_t> Tone(double seconds, int channels, int rate, double hertz,
                                 double amplitude) {
    const size_t frames = size_t(std::lround(seconds * rate));
    std::vector<int16_t> samples;
    samples.reserve(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i) {
        const double value = amplitude * 32767.0 * std::sin(2.0 * M_PI * hertz * double(i) / rate);
        for (int c = 0; c < channels; ++c) {
            samples.push_back(int16_t(std::lround(value)));
        }
    }
    return samples;
}

}  // namespace vorbis_writer
