#pragma once
#include <string>

namespace hv {

// The renderer's GLSL, written once as GLSL ES 3.00; `GlShaderSource::prefix`
// turns it into desktop GLSL 3.30 when the context is not ES.
namespace GlShaderSource {
std::string prefix(bool es);
extern const char* const COMMON;   // uniforms and helpers shared by both stages
extern const char* const VERTEX;   // meshes, batches and skins
extern const char* const FRAGMENT; // the standard lit material (and shader materials)
extern const char* const SKY_VERTEX;
extern const char* const SKY_FRAGMENT;
extern const char* const SHADOW_FRAGMENT;
} // namespace GlShaderSource

} // namespace hv
