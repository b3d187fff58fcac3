#pragma once
// The clip library file "assets/anim/clips.bin": a versioned little-endian
// layout of our own holding the clip dictionary.
//
//   "HVCLIPS\0"   8 bytes
//   u32 version   1
//   u32 clips     number of clip records
//   per clip:
//     str name            (u16 length + bytes)
//     u32 n, f32 fps, u8 loop, f32 speed, f32 phase0, u32 cycles
//     u32 B, then B x str bone name
//     f32 rot[n * B * 4]  (x, y, z, w per frame and bone)
//     f32 hips[n * 3]
//   nothing after the last clip
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hv {

// One baked clip as the file holds it. Rotations are relative to each bone's
// rest local rotation; the hips track is in hip heights.
struct ClipData {
    int n = 1;
    float fps = 30.0f;
    bool loop = true;
    float speed = 0.0f;
    float phase0 = 0.0f;
    int cycles = 1;
    std::vector<float> rot;
    std::vector<float> hips;
    std::shared_ptr<const std::vector<std::string>> bones;
};

using ClipMap = std::map<std::string, ClipData>;

class ClipFile {
public:
    static constexpr const char* PATH = "assets/anim/clips.bin";
    static constexpr uint32_t VERSION = 1;
    static constexpr int MAX_BONES = 128;
    static constexpr int MAX_FRAMES = 30 * 600;

    // False (with the reason) for anything that is not a whole, valid file;
    // `out` is then left empty.
    static bool read(const std::string& bytes, ClipMap& out, std::string& why);
    static std::string write(const ClipMap& clips);
    // Checks one record the way `read` does (sizes, finite numbers, unit rotations).
    static bool valid(const ClipData& c, std::string& why);
};

} // namespace hv
