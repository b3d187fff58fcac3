/*
 * Encodes a SoundBuffer into the complete bytes of a file, all in memory. WAV is a 44-byte header
 * followed by rounded 16-bit samples. Ogg follows the order libvorbis requires: set up the
 * encoder, emit three header packets, feed samples in chunks while draining blocks into packets
 * and pages, signal the end, then release the state in reverse order of creation.
 */
#include "SoundFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <vorbis/vorbisenc.h>

namespace hv {
namespace SoundFile {

namespace {

// Shifts the bytes out low end first, so the file is little-endian whatever the host's byte order.
void put_u32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(char((v >> (8 * i)) & 0xff));
}
void put_u16(std::string& s, uint16_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}

void append_page(std::string& out, const ogg_page& pg) {
    out.append(reinterpret_cast<const char*>(pg.header), size_t(pg.header_len));
    out.append(reinterpret_cast<const char*>(pg.body), size_t(pg.body_len));
}

} // namespace

std::string wav_bytes(const SoundBuffer& s) {
    const uint32_t data_len = uint32_t(s.data.size() * 2);
    const uint16_t ch = uint16_t(s.channels);
    std::string out;
    out.reserve(44 + data_len);
    out += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36.
    put_u32(out, 36 + data_len);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1); // PCM
    put_u16(out, ch);
    put_u32(out, uint32_t(s.rate));
    // Bytes per second: 96000 for mono at 48000 Hz, 192000 for stereo.
    put_u32(out, uint32_t(s.rate) * ch * 2);
    put_u16(out, uint16_t(ch * 2));
    put_u16(out, 16);
    out += "data";
    put_u32(out, data_len);
    for (float x : s.data) {
        // NaN and infinities become silence, as lround has no defined result for them. After the
        // clamp, 1.0 maps to 32767 and -1.0 to -32767, so the cast to int16_t cannot overflow.
        const float c = std::clamp(std::isfinite(x) ? x : 0.0f, -1.0f, 1.0f);
        put_u16(out, uint16_t(int16_t(std::lround(c * 32767.0f))));
    }
    return out;
}

bool ogg_bytes(const SoundBuffer& s, float quality, uint32_t serial, std::string& out, std::string& error) {
    out.clear();
    if (s.channels < 1 || s.channels > 2 || s.frames() == 0) {
        error = "nothing to encode";
        return false;
    }
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, s.channels, s.rate, quality) != 0) {
        // vorbis_info_init has already allocated, so this early exit must release it too.
        vorbis_info_clear(&vi);
        error = "the Vorbis encoder refused the settings";
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "Hillvane Drive");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, int(serial));

    ogg_packet hdr, hdr_comm, hdr_code;
    vorbis_analysis_headerout(&vd, &vc, &hdr, &hdr_comm, &hdr_code);
    ogg_stream_packetin(&os, &hdr);
    ogg_stream_packetin(&os, &hdr_comm);
    ogg_stream_packetin(&os, &hdr_code);
    ogg_page pg;
    // Flush, not pageout: Vorbis requires the audio to begin on a fresh page, so the headers are
    // forced out before any sample goes in.
    while (ogg_stream_flush(&os, &pg) != 0)
        append_page(out, pg);

    const int64_t frames = s.frames();
    const int64_t chunk = 4096;
    bool eos = false;
    for (int64_t at = 0; !eos;) {
        // Falls to 0 once everything is fed: 10000 frames go in as 4096, 4096 and 1808, and the
        // next round signals the end.
        const int64_t n = std::min(chunk, frames - at);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            // The encoder wants one array per channel, so the interleaved samples are split here.
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < s.channels; ++c)
                    buf[c][i] = s.data[size_t((at + i) * s.channels + c)];
            vorbis_analysis_wrote(&vd, int(n));
            at += n;
        } else {
            // End of the sound: the last page's granule position is its exact length.
            vorbis_analysis_wrote(&vd, 0);
        }
        // A chunk may yield no block or several, as the encoder holds samples back for overlap; it
        // is drained before more is fed.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &pg) != 0) {
                    append_page(out, pg);
                    if (ogg_page_eos(&pg)) eos = true;
                }
            }
        }
        // After the end signal the loop has to finish here even if no page carried the end flag,
        // or it would signal the end again and again.
        if (n <= 0 && !eos) {
            while (ogg_stream_flush(&os, &pg) != 0) {
                append_page(out, pg);
                if (ogg_page_eos(&pg)) eos = true;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    if (out.empty()) {
        error = "the Vorbis encoder wrote nothing";
        return false;
    }
    return true;
}

} // namespace SoundFile
} // namespace hv
