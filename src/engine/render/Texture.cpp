/*
 * Builds textures from files, encoded bytes or raw channels, and manages which of their bytes stay
 * on the CPU. Those bytes are either a full RGBA `_image`, packed channels in `_kept`, or the few
 * channels left there after `drop_pixels`. `texel` picks its source by that state.
 */
#include "engine/render/Texture.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"

namespace hv {

std::shared_ptr<Texture> Texture::load(const std::string& game_path, bool mipmaps) {
    std::string bytes;
    if (!Vfs::main().read(game_path, bytes)) {
        Log::warning("render: texture " + game_path + " not found");
        return nullptr;
    }
    return from_bytes(bytes, game_path, mipmaps);
}

std::shared_ptr<Texture> Texture::from_bytes(const std::string& bytes, const std::string& what, bool mipmaps) {
    Image img = Image::decode(bytes, what);
    if (img.empty()) return nullptr;
    auto tex = std::make_shared<Texture>(std::move(img), mipmaps);
    tex->set_drops_pixels(true);
    return tex;
}

std::shared_ptr<Texture> Texture::from_channels(int w, int h, int channels, std::vector<uint8_t> bytes,
                                                 bool mipmaps) {
    // The sign checks come first, so the casts in the size product never see a negative number.
    if (w <= 0 || h <= 0 || (channels != 1 && channels != 2) ||
        bytes.size() != size_t(w) * size_t(h) * size_t(channels))
        return nullptr;
    auto tex = std::make_shared<Texture>(Image{}, mipmaps);
    tex->_kept = std::move(bytes);
    tex->_kept_w = w;
    tex->_kept_h = h;
    tex->_packed_channels = channels;
    tex->_gpu_channels = channels;
    tex->_drops_pixels = true;
    return tex;
}

std::shared_ptr<Texture> Texture::coverage(int w, int h) {
    // Negative sizes become 0 before the cast, which would otherwise ask for a huge buffer;
    // `from_channels` then refuses them.
    auto tex = from_channels(w, h, 1, std::vector<uint8_t>(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), 0), false);
    if (!tex) return nullptr;
    tex->_coverage = true;
    tex->_drops_pixels = false; // read on the CPU and written to as glyphs come
    tex->_repeat = false;
    return tex;
}

std::vector<uint8_t> Texture::first_channels(const uint8_t* src, size_t texels, int from, int n) {
    std::vector<uint8_t> out(texels * size_t(n));
    // Going from 4 channels to 2, texel 3 moves from bytes 12 and 13 to bytes 6 and 7.
    for (size_t i = 0; i < texels; ++i)
        for (size_t c = 0; c < size_t(n); ++c) out[i * size_t(n) + c] = src[i * size_t(from) + c];
    return out;
}

void Texture::drop_pixels() {
    if (_render_target) return;
    if (_packed_channels) {
        // Made with fewer channels: what stays is the first `_cpu_channels` of them.
        const int n = std::min(_cpu_channels, _packed_channels);
        // Must run while `_packed_channels` still holds the old stride. With 2 packed and 1 to
        // keep, 8 bytes shrink to 4.
        if (n < _packed_channels)
            _kept = first_channels(_kept.data(), _kept.size() / size_t(_packed_channels), _packed_channels, n);
        // `texel` uses this as its stride after the drop, so it must match what was really kept.
        _cpu_channels = n;
        _packed_channels = 0;
        _dropped = true;
        return;
    }
    // Also ends a repeated call, leaving the channels already kept untouched.
    if (_image.empty()) return;
    // The size is saved before the image is emptied, since `width` and `height` read it from here
    // once `_dropped` is set.
    _kept_w = _image.width;
    _kept_h = _image.height;
    _kept = first_channels(_image.pixels.data(), _image.pixels.size() / 4, 4, _cpu_channels);
    _image = Image{};
    _dropped = true;
}

glm::u8vec4 Texture::texel(int x, int y) const {
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) return {0, 0, 0, 255};
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    if (!_image.empty()) return _image.pixel(x, y);
    const size_t n = size_t(_packed_channels ? _packed_channels : _dropped ? _cpu_channels : 0);
    // With width 4 and 2 channels, texel (1, 2) starts at byte (2 * 4 + 1) * 2 = 18.
    const size_t i = (size_t(y) * size_t(w) + size_t(x)) * n;
    if (n == 0 || i + n > _kept.size()) return {0, 0, 0, 255};
    return {_kept[i], n > 1 ? _kept[i + 1] : uint8_t(0), 0, 255};
}

uint64_t Texture::byte_size() const {
    const uint64_t texel = _render_target ? 4 : uint64_t(_gpu_channels);
    uint64_t base = uint64_t(width()) * uint64_t(height()) * texel;
    // Each mip level has a quarter of the texels above it, a sum nearing one third: 256 x 256 RGBA
    // is 262144 bytes, 349525 with mips.
    return (_mipmaps && !_render_target) ? base + base / 3 : base;
}

} // namespace hv
