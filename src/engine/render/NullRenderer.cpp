/*
 * Makes the main view's image from a single colour chosen from its environment, with nothing
 * drawn.
 */
#include "engine/render/NullRenderer.h"

namespace hv {

Image NullRenderer::read_main_view() {
    const Environment& e = _main.environment;
    glm::vec3 c = e.background == Environment::Background::SKY ? e.sky_horizon : e.clear_color;
    // Clamp first so the byte casts cannot overflow; adding 0.5 rounds to nearest, so 0.5 gives
    // 128.
    c = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
    Image img;
    img.create(_main.size.x, _main.size.y, glm::u8vec4(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255));
    return img;
}

} // namespace hv
