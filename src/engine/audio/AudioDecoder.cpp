/*
 * Turns the bytes of a WAV or Ogg Vorbis file held in memory into one AudioStreamSample of
 * interleaved 16-bit samples. decode() looks at the first four bytes and passes the file to the
 * matching decoder. The WAV path walks the chunks until it meets the sound data, while the Ogg
 * path pulls blocks out of stb_vorbis until it runs dry. Both refuse odd rates and cut the sound
 * at MAX_FRAMES, and a refusal goes through fail(), which gives null and a reason.
 */
#include "engine/audio/AudioDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/BinaryData.h"
#include "engine/core/Log.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace hv {

namespace {

// Lets a decoder set the reason and leave in one return; callers that pass no error string just
// get null.
std::shared_ptr<AudioStreamSample> fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return nullptr;
}

constexpr uint16_t WAVE_PCM = 1;
constexpr uint16_t WAVE_FLOAT = 3;
constexpr uint16_t WAVE_EXTENSIBLE = 0xFFFE;

} // namespace

std::shared_ptr<AudioStreamSample> AudioDecoder::decode_wav(const std::string& bytes, std::string* error) {
    BinaryReader r(bytes);
    if (r.bytes(4) != "RIFF") return fail(error, "not a RIFF file");
    r.u32(); // the RIFF size is often wrong in the wild; the chunks tell the truth
    if (r.bytes(4) != "WAVE") return fail(error, "not a WAVE file");

    bool have_fmt = false;
    uint16_t format = 0, channels = 0, bits = 0, block_align = 0;
    uint32_t rate = 0;
    while (r.ok() && r.remaining() >= 8) {
        std::string id = r.bytes(4);
        uint32_t size = r.u32();
        size_t body = r.pos();
        // What the chunk can really give: one that claims 1000 bytes with 300 left in the file
        // counts as 300.
        size_t avail = std::min<size_t>(size, r.remaining());
        if (id == "fmt ") {
            if (avail < 16) return fail(error, "short fmt chunk");
            format = r.u16();
            channels = r.u16();
            rate = r.u32();
            r.u32(); // byte rate
            block_align = r.u16();
            bits = r.u16();
            // The extensible form keeps the real format tag further in, so it replaces the outer
            // one here and the PCM and float tests below serve both forms.
            if (format == WAVE_EXTENSIBLE) {
                if (avail < 40) return fail(error, "short extensible fmt chunk");
                r.skip(8);        // extension size, valid bits, channel mask
                format = r.u16(); // first two bytes of the sub-format GUID
            }
            have_fmt = true;
        } else if (id == "data") {
            if (!have_fmt) return fail(error, "data before fmt");
            // Zero channels must be refused before frame_bytes is used as a divisor below.
            if (channels < 1 || channels > 2) return fail(error, "unsupported channel count");
            if (rate < 1000 || rate > 384000) return fail(error, "unsupported sample rate");
            const bool pcm8 = format == WAVE_PCM && bits == 8;
            const bool pcm16 = format == WAVE_PCM && bits == 16;
            const bool f32 = format == WAVE_FLOAT && bits == 32;
            if (!pcm8 && !pcm16 && !f32) return fail(error, "unsupported sample format");
            const size_t sample_bytes = bits / 8;
            const size_t frame_bytes = sample_bytes * channels;
            // A block size of 0 is let through as unstated; otherwise 16-bit stereo, for example,
            // must say 4.
            if (block_align != 0 && block_align != frame_bytes) return fail(error, "bad block size");
            size_t frames = avail / frame_bytes; // a torn last frame is dropped
            frames = std::min<size_t>(frames, size_t(MAX_FRAMES));
            const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + body;
            auto data = std::make_shared<AudioSampleData>();
            data->channels = channels;
            data->samples.resize(frames * channels);
            for (size_t i = 0; i < data->samples.size(); ++i) {
                const unsigned char* s = p + i * sample_bytes;
                int16_t& out = data->samples[i];
                if (pcm8) {
                    // 8-bit WAV is unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
                    // and 255 becomes 32512.
                    out = int16_t((int(s[0]) - 128) * 256); // as (s - 128) / 128
                } else if (pcm16) {
                    std::memcpy(&out, s, 2);
                } else {
                    float v;
                    std::memcpy(&v, s, 4);
                    out = AudioStreamSample::to_int16(v);
                }
            }
            return std::make_shared<AudioStreamSample>(std::move(data), int(rate));
        }
        // Chunks are padded to an even size.
        size_t next = body + size_t(size) + (size & 1u);
        // The second test catches the sum wrapping round where size_t is 32 bits; without it a
        // huge size could send the walk backwards.
        if (next > bytes.size() || next < body) break;
        r.seek(next);
    }
    return fail(error, have_fmt ? "no data chunk" : "no fmt chunk");
}

std::shared_ptr<AudioStreamSample> AudioDecoder::decode_ogg(const std::string& bytes, std::string* error) {
    if (bytes.size() < 4 || bytes.compare(0, 4, "OggS") != 0) return fail(error, "not an Ogg file");
    // The length is handed to stb_vorbis as an int, which this limit keeps it within.
    if (bytes.size() > size_t(1) << 30) return fail(error, "file too large");
    int err = 0;
    stb_vorbis* v =
        stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), &err, nullptr);
    if (!v) return fail(error, strf("not a Vorbis stream (error %d)", err));
    stb_vorbis_info info = stb_vorbis_get_info(v);
    if (info.channels < 1 || info.sample_rate < 1000 || info.sample_rate > 384000) {
        // The decoder handle is freed by hand, so each way out after a successful open has to
        // close it.
        stb_vorbis_close(v);
        return fail(error, "unsupported Vorbis stream");
    }
    const int channels = std::min(info.channels, 2);
    auto data = std::make_shared<AudioSampleData>();
    data->channels = channels;
    std::vector<int16_t>& samples = data->samples;
    const size_t most = size_t(MAX_FRAMES) * size_t(channels);
    // Decoded a block at a time in float and put to 16 bits at once, so the
    // whole sound is never held in float.
    std::vector<float> chunk(4096 * 2);
    while (samples.size() < most) {
        // The last argument counts floats but the result counts frames: 8192 floats hold up to
        // 4096 stereo frames.
        int got = stb_vorbis_get_samples_float_interleaved(v, channels, chunk.data(), int(chunk.size()));
        if (got <= 0) break;
        // Trims the last block so the total stops exactly at the limit.
        const size_t take = std::min(size_t(got) * size_t(channels), most - samples.size());
        for (size_t i = 0; i < take; ++i)
            samples.push_back(AudioStreamSample::to_int16(chunk[i]));
    }
    stb_vorbis_close(v);
    if (samples.empty()) return fail(error, "no sound in the Vorbis stream");
    samples.shrink_to_fit(); // held for the game's life: no growth slack
    return std::make_shared<AudioStreamSample>(std::move(data), int(info.sample_rate));
}

std::shared_ptr<AudioStreamSample> AudioDecoder::decode(const std::string& bytes, std::string* error) {
    // An input shorter than four bytes, even an empty one, simply compares unequal and ends at the
    // error below.
    if (bytes.compare(0, 4, "OggS") == 0) return decode_ogg(bytes, error);
    if (bytes.compare(0, 4, "RIFF") == 0) return decode_wav(bytes, error);
    return fail(error, "unknown sound format");
}

} // namespace hv
