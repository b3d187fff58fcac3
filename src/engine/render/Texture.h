#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Image.h"

namespace hv {

// A 2D texture: the picture stays on the CPU, the GL renderer uploads it the
// first time it is drawn (and again after `mark_dirty`). Render-target textures
// (off-screen views) have no picture; the renderer fills them.
// A picture that is only ever drawn (`drops_pixels`, set for pictures decoded
// from files) gives its pixels up once the GL renderer has them: the GPU copy is
// the one that counts, and keeping both doubles the memory. Its size stays, and
// so does its GL handle. Anything that samples a picture on the CPU either turns
// that off or, reading only its first one or two channels, asks for those to stay
// (`keep_cpu_channels`): a quarter or half the bytes, read through `texel`.
// The CPU picture is always RGBA; `gpu_channels` (1, 2 or 4) says how many of
// them the GPU keeps: a picture whose shaders read only .r (or .rg) goes up as
// R8 (or RG8), a quarter (or half) the bytes, and samples the same values there.
class Texture {
public:
    Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();
    explicit Texture(Image img, bool mipmaps = true) : _image(std::move(img)), _mipmaps(mipmaps) {}

    // Loads a PNG or JPEG from the game's file system; null (and a log line) when
    // missing or broken.
    static std::shared_ptr<Texture> load(const std::string& game_path, bool mipmaps = true);
    static std::shared_ptr<Texture> from_bytes(const std::string& bytes, const std::string& what, bool mipmaps = true);
    // A picture made with one or two channels (R, or R and G, `channels` bytes a
    // texel, rows top to bottom) is kept as made, never spread to RGBA: it goes up
    // as R8 (or RG8) and `texel` reads it. Null when the bytes do not fit the size.
    static std::shared_ptr<Texture> from_channels(int w, int h, int channels, std::vector<uint8_t> bytes,
                                                  bool mipmaps = true);
    // A blank one-channel picture of coverage (a glyph page, say): kept as made,
    // a byte a texel, edited in place through `edit_packed_bytes`; it goes up as
    // R8 and draws as white whose alpha is that byte.
    static std::shared_ptr<Texture> coverage(int w, int h);
    bool is_coverage() const { return _coverage; }
    // The first `n` of each texel's `from` channels, packed tight.
    static std::vector<uint8_t> first_channels(const uint8_t* src, size_t texels, int from, int n);
    // 1 or 2 for a picture made by `from_channels` whose bytes are still here; else 0.
    int packed_channels() const { return _packed_channels; }
    const std::vector<uint8_t>& packed_bytes() const { return _kept; }
    // New bytes from the caller, for a picture whose packed bytes are still here
    // (`packed_channels()` above 0): they go up again on the next draw.
    std::vector<uint8_t>& edit_packed_bytes() {
        ++_version;
        return _kept;
    }

    const Image& image() const { return _image; }
    Image& edit_image() {
        // New pixels from the caller; they go up again on the next draw.
        _dropped = false;
        _packed_channels = 0;
        _kept.clear();
        ++_version;
        return _image;
    }
    void mark_dirty() { ++_version; }
    int width() const { return _render_target ? _rt_w : (_dropped || _packed_channels) ? _kept_w : _image.width; }
    int height() const { return _render_target ? _rt_h : (_dropped || _packed_channels) ? _kept_h : _image.height; }

    bool drops_pixels() const { return _drops_pixels; }
    void set_drops_pixels(bool on) { _drops_pixels = on; }
    // True once the pixels went to the GPU and were let go here.
    bool pixels_dropped() const { return _dropped; }
    // Frees the CPU picture, keeping its size and the channels asked to stay;
    // only the GL upload calls this, right after uploading it.
    void drop_pixels();
    // 0 (none, the default), 1 (R) or 2 (R and G): what `texel` still reads
    // once the pixels are dropped. Any other count keeps nothing.
    int cpu_channels() const { return _cpu_channels; }
    void keep_cpu_channels(int n) { _cpu_channels = (n == 1 || n == 2) ? n : 0; }
    // The texel at (x, y), clamped to the picture: from the pixels while they
    // are here, else from the channels kept (the others 0, alpha 255); opaque
    // black when there is neither.
    glm::u8vec4 texel(int x, int y) const;
    // 1 (R only), 2 (R and G) or 4 (RGBA, the default) channels on the GPU; any
    // other count is taken as 4. Set before the first upload (a change uploads
    // again, which a picture already without its pixels cannot).
    int gpu_channels() const { return _gpu_channels; }
    void set_gpu_channels(int n) {
        n = (n == 1 || n == 2) ? n : 4;
        if (n == _gpu_channels) return;
        _gpu_channels = n;
        ++_version;
    }
    bool mipmaps() const { return _mipmaps; }
    bool repeat() const { return _repeat; }
    void set_repeat(bool on) { _repeat = on; }
    uint64_t version() const { return _version; }
    // Bytes on the GPU once uploaded: `gpu_channels` a texel (four for a render
    // target), a full mip chain adding a third.
    uint64_t byte_size() const;

    bool is_render_target() const { return _render_target; }
    void make_render_target(int w, int h) {
        _render_target = true;
        _rt_w = w;
        _rt_h = h;
        ++_version;
    }

    // The renderer's handle; 0 until uploaded. Only renderers touch this.
    uint32_t gpu_id = 0;
    uint64_t gpu_version = 0;

private:
    Image _image;
    bool _mipmaps = true;
    bool _repeat = true;
    bool _render_target = false;
    bool _drops_pixels = false;
    bool _dropped = false;
    bool _coverage = false;
    int _gpu_channels = 4;
    int _cpu_channels = 0;
    int _packed_channels = 0;
    // `_packed_channels` bytes a texel as made by `from_channels`, else
    // `_cpu_channels` bytes a texel once dropped.
    std::vector<uint8_t> _kept;
    int _rt_w = 0, _rt_h = 0;
    int _kept_w = 0, _kept_h = 0;
    uint64_t _version = 1;
};

} // namespace hv
