/*
 * Turns a clip dictionary into one byte string and back. Reading builds a local map record by
 * record, puts each record through the same check that callers can run alone, and hands the map
 * over only once the last byte is accounted for. Writing checks nothing and emits the fields in
 * exactly the order reading takes them, so a change of layout has to touch both sides and the
 * version number.
 */
#include "game/people/ClipFile.h"

#include <cmath>
#include <cstring>
#include <set>

#include "engine/core/BinaryData.h"
#include "engine/core/Log.h"

namespace hv {

namespace {

// The last byte is a real zero, so strings made from this need the explicit length 8; without it
// they would stop after seven characters.
const char MAGIC[8] = {'H', 'V', 'C', 'L', 'I', 'P', 'S', '\0'};
constexpr size_t MAX_NAME = 64;

// The length is tested before the bytes are taken, so an empty name or one above 64 bytes is
// refused without reading its text.
bool read_str(BinaryReader& r, std::string& s) {
    uint16_t len = r.u16();
    if (!r.ok() || len == 0 || len > MAX_NAME) return false;
    s = r.bytes(len);
    return r.ok();
}

// These copy the value's memory as it lies, so the output has the byte order of the machine; it
// matches the little-endian layout on little-endian hosts.
void put_u16(std::string& o, uint16_t v) { o.append(reinterpret_cast<const char*>(&v), 2); }
void put_u32(std::string& o, uint32_t v) { o.append(reinterpret_cast<const char*>(&v), 4); }
void put_f32(std::string& o, float v) { o.append(reinterpret_cast<const char*>(&v), 4); }
void put_str(std::string& o, const std::string& s) {
    put_u16(o, uint16_t(s.size()));
    o += s;
}

} // namespace

bool ClipFile::valid(const ClipData& c, std::string& why) {
    // A missing bone list counts as zero bones, which the bone count test refuses before the list
    // is dereferenced below.
    const int B = c.bones ? int(c.bones->size()) : 0;
    if (c.n < 1 || c.n > MAX_FRAMES) return why = strf("frame count %d", c.n), false;
    // NaN makes every ordinary comparison false, so the finite test has to stand beside the range
    // tests. A rate above zero also lets Clips divide by it.
    if (!std::isfinite(c.fps) || c.fps <= 0.0f || c.fps > 1000.0f) return why = "bad frame rate", false;
    if (!std::isfinite(c.speed) || c.speed < 0.0f || c.speed > 100.0f) return why = "bad speed", false;
    if (!std::isfinite(c.phase0) || c.phase0 < 0.0f || c.phase0 >= 1.0f) return why = "bad phase0", false;
    if (B < 1 || B > MAX_BONES) return why = strf("bone count %d", B), false;
    std::set<std::string> seen;
    for (const auto& b : *c.bones)
        if (b.empty() || b.size() > MAX_NAME || !seen.insert(b).second) return why = "bad bone name", false;
    // Clips indexes both tracks without bounds checks and relies on these sizes: 2 frames of 3
    // bones need 24 rotation floats and 6 hips floats.
    if (c.rot.size() != size_t(c.n) * size_t(B) * 4) return why = "rotation track size", false;
    if (c.hips.size() != size_t(c.n) * 3) return why = "hips track size", false;
    for (size_t i = 0; i < c.rot.size(); i += 4) {
        float l2 = 0.0f;
        for (int k = 0; k < 4; ++k) {
            if (!std::isfinite(c.rot[i + size_t(k)])) return why = "rotation not finite", false;
            l2 += c.rot[i + size_t(k)] * c.rot[i + size_t(k)];
        }
        // This compares the squared length, so lengths from about 0.995 to 1.005 pass.
        if (std::fabs(l2 - 1.0f) > 0.01f) return why = "rotation not of unit length", false;
    }
    for (float h : c.hips)
        if (!std::isfinite(h) || std::fabs(h) > 100.0f) return why = "hips offset out of range", false;
    return true;
}

bool ClipFile::read(const std::string& bytes, ClipMap& out, std::string& why) {
    // Cleared before the first test, so each early return leaves the caller with an empty map.
    out.clear();
    BinaryReader r(bytes);
    if (r.bytes(8) != std::string(MAGIC, 8)) return why = "not a clip file", false;
    uint32_t version = r.u32();
    if (!r.ok() || version != VERSION) return why = strf("version %u not understood", version), false;
    uint32_t count = r.u32();
    if (!r.ok() || count > 4096) return why = "bad clip count", false;
    ClipMap clips;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        if (!read_str(r, name)) return why = strf("clip %u: bad name", i), false;
        // A repeated name would otherwise silently replace the earlier record in the map.
        if (clips.count(name)) return why = "clip " + name + " twice", false;
        ClipData c;
        uint32_t n = r.u32();
        c.fps = r.f32();
        uint8_t loop = r.u8();
        c.speed = r.f32();
        c.phase0 = r.f32();
        uint32_t cycles = r.u32();
        uint32_t b = r.u32();
        if (!r.ok()) return why = "clip " + name + ": file ends early", false;
        // The limits are applied while the numbers are still unsigned, before the casts to int and
        // before the counts size the arrays. They cap a rotation track at 18000 * 128 * 4 =
        // 9,216,000 floats.
        if (n < 1 || n > uint32_t(MAX_FRAMES) || b < 1 || b > uint32_t(MAX_BONES) || loop > 1 || cycles > 10000)
            return why = "clip " + name + ": bad header", false;
        c.n = int(n);
        c.loop = loop != 0;
        c.cycles = int(cycles);
        auto bones = std::make_shared<std::vector<std::string>>();
        for (uint32_t k = 0; k < b; ++k) {
            std::string bn;
            if (!read_str(r, bn)) return why = "clip " + name + ": bad bone name", false;
            bones->push_back(bn);
        }
        c.bones = bones;
        if (!r.f32_array(size_t(n) * b * 4, c.rot) || !r.f32_array(size_t(n) * 3, c.hips))
            return why = "clip " + name + ": file ends early", false;
        // The right side is built from the reason valid has just left in why, so the clip name
        // ends up in front of it.
        if (!valid(c, why)) return why = "clip " + name + ": " + why, false;
        // Stored as unit length within a tolerance; make them exact for slerp.
        for (size_t q = 0; q < c.rot.size(); q += 4) {
            // The check above keeps this length close to 1, so the division cannot meet zero.
            float l = std::sqrt(c.rot[q] * c.rot[q] + c.rot[q + 1] * c.rot[q + 1] + c.rot[q + 2] * c.rot[q + 2] +
                                c.rot[q + 3] * c.rot[q + 3]);
            for (int k = 0; k < 4; ++k)
                c.rot[q + size_t(k)] /= l;
        }
        clips[name] = std::move(c);
    }
    if (r.remaining() != 0) return why = "bytes after the last clip", false;
    out = std::move(clips);
    return true;
}

// The map is walked in name order, so equal dictionaries give equal bytes.
std::string ClipFile::write(const ClipMap& clips) {
    std::string o(MAGIC, 8);
    put_u32(o, VERSION);
    put_u32(o, uint32_t(clips.size()));
    for (const auto& kv : clips) {
        const ClipData& c = kv.second;
        put_str(o, kv.first);
        put_u32(o, uint32_t(c.n));
        put_f32(o, c.fps);
        o.push_back(c.loop ? 1 : 0);
        put_f32(o, c.speed);
        put_f32(o, c.phase0);
        put_u32(o, uint32_t(c.cycles));
        const size_t B = c.bones ? c.bones->size() : 0;
        put_u32(o, uint32_t(B));
        for (size_t k = 0; k < B; ++k)
            put_str(o, (*c.bones)[k]);
        for (float f : c.rot)
            put_f32(o, f);
        for (float f : c.hips)
            put_f32(o, f);
    }
    return o;
}

} // namespace hv
