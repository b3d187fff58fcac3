#include "engine/render/GlTexture.h"

#include <vector>

#include "engine/render/GlApi.h"
#include "engine/render/Texture.h"

namespace hv {

uint32_t upload_texture(Texture& tex) {
    if (tex.is_render_target()) return tex.gpu_id;
    if (tex.pixels_dropped()) return tex.gpu_id;
    const int packed = tex.packed_channels();
    if (tex.image().empty() && !packed) return 0;
    if (tex.gpu_id && tex.gpu_version == tex.version()) return tex.gpu_id;
    if (!tex.gpu_id) glGenTextures(1, &tex.gpu_id);
    glBindTexture(GL_TEXTURE_2D, tex.gpu_id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int channels = packed ? packed : tex.gpu_channels();
    // RGBA as it is; one or two channels from a picture made that small, or the
    // first of each RGBA texel packed tight (rows need no padding at an unpack
    // alignment of 1): sampled, they read as before in .r (and .g).
    std::vector<uint8_t> taken;
    const uint8_t* data = packed ? tex.packed_bytes().data() : tex.image().pixels.data();
    if (!packed && channels != 4) {
        taken = Texture::first_channels(data, tex.image().pixels.size() / 4, 4, channels);
        data = taken.data();
    }
    const GLenum format = channels == 1 ? GL_RED : channels == 2 ? GL_RG : GL_RGBA;
    const GLint internal = channels == 1 ? GL_R8 : channels == 2 ? GL_RG8 : GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, internal, tex.width(), tex.height(), 0, format, GL_UNSIGNED_BYTE, data);
    GLint wrap = tex.repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (tex.mipmaps()) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    tex.gpu_version = tex.version();
    if (tex.drops_pixels()) tex.drop_pixels();
    return tex.gpu_id;
}

} // namespace hv
