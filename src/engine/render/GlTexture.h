#pragma once
#include <cstdint>

namespace hv {

class Texture;

// Puts a picture on the GPU in the current context (again after a change) and
// returns its GL handle, 0 for a picture with nothing to show. The handle lives
// in the texture itself, so the 3D renderer and the UI drawer share one copy; a
// picture that `drops_pixels` lets its CPU pixels go here, keeping the channels
// a CPU reader asked for. Render targets are filled by their views, not here.
uint32_t upload_texture(Texture& tex);

} // namespace hv
