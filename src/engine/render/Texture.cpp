#include "engine/render/Texture.h"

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

void Texture::drop_pixels() {
    if (_render_target || _image.empty()) return;
    _kept_w = _image.width;
    _kept_h = _image.height;
    _image = Image{};
    _dropped = true;
}

uint64_t Texture::byte_size() const {
    const uint64_t texel = _render_target ? 4 : uint64_t(_gpu_channels);
    uint64_t base = uint64_t(width()) * uint64_t(height()) * texel;
    return (_mipmaps && !_render_target) ? base + base / 3 : base;
}

} // namespace hv
