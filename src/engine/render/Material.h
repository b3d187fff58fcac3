#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace hv {

class Texture;

// One named shader parameter: a float, a vector / colour (vec4), a texture or a
// float array.
struct MaterialParam {
    enum class Type { FLOAT, VEC4, TEXTURE, FLOAT_ARRAY };
    Type type = Type::FLOAT;
    float f = 0.0f;
    glm::vec4 v{0.0f};
    std::shared_ptr<Texture> texture;
    std::vector<float> array;
};

// What a surface looks like. A STANDARD material is the lit material with the
// fields below; a SHADER material runs its own fragment code with the named
// parameters as uniforms. Materials are shared by reference; `duplicate` gives
// an independent copy for per-instance changes.
class Material {
public:
    enum class Kind { STANDARD, SHADER };
    enum class Blend { OPAQUE, ALPHA, ADDITIVE };

    static std::shared_ptr<Material> standard(const glm::vec4& albedo = glm::vec4(1.0f));
    // `fragment_code` is GLSL ES 3.00 defining
    //   void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness)
    // It sees v_world, v_normal, v_uv, v_color, v_custom (the instance's four floats),
    // u_time and u_camera_pos, plus one uniform per parameter set before first draw
    // (float, vec4, sampler2D, or float name[N]).
    static std::shared_ptr<Material> shader(const std::string& name, const std::string& fragment_code);

    std::shared_ptr<Material> duplicate() const { return std::make_shared<Material>(*this); }

    Kind kind = Kind::STANDARD;
    std::string name;
    std::string fragment_code;
    // Optional GLSL ES 3.00 for the vertex stage of a SHADER material, defining
    //   void vertex(inout vec3 world, inout vec3 normal)
    // called on the world position and normal after the model transform (before
    // projection), with the same parameter uniforms the fragment code sees.
    std::string vertex_code;

    glm::vec4 albedo{1.0f};
    std::shared_ptr<Texture> albedo_texture;
    // Metres per repeat of the albedo texture projected from world space along all
    // three axes (blended by the surface normal), so meshes need no texture
    // coordinates; 0 samples the mesh's own coordinates. Stone walls and paving use it.
    float triplanar_scale = 0.0f;
    float roughness = 0.8f;
    float metallic = 0.0f;
    glm::vec3 emission{0.0f};
    float emission_strength = 0.0f;
    bool vertex_color = false;
    bool unshaded = false;
    Blend blend = Blend::OPAQUE;
    bool double_sided = false;
    bool no_fog = false;
    bool cast_shadow = true;
    // Draw order among blended surfaces (higher later), and among opaque ones
    // within one distance band (lower first).
    int render_priority = 0;

    // Named parameters (shader materials' uniforms).
    void set_float(const std::string& key, float value);
    void set_vec(const std::string& key, const glm::vec4& value);
    void set_color(const std::string& key, const glm::vec4& value) { set_vec(key, value); }
    void set_texture(const std::string& key, std::shared_ptr<Texture> tex);
    void set_float_array(const std::string& key, std::vector<float> values);
    bool has_param(const std::string& key) const { return _params.count(key) != 0; }
    float get_float(const std::string& key, float fallback = 0.0f) const;
    glm::vec4 get_vec(const std::string& key, const glm::vec4& fallback = glm::vec4(0.0f)) const;
    std::shared_ptr<Texture> get_texture(const std::string& key) const;
    std::vector<float> get_float_array(const std::string& key) const;
    const std::map<std::string, MaterialParam>& params() const { return _params; }

    bool transparent() const { return blend != Blend::OPAQUE; }
    // Changes whenever the set of parameter names or types changes (the GL shader
    // for a SHADER material depends on it). Numbers are never reused, by this
    // material or another: two materials share one only when one is a copy of
    // the other with the same names and types since, so the renderer can find a
    // built program by it.
    uint64_t layout_version() const { return _layout_version; }

private:
    static uint64_t next_layout_version();
    void touch_layout(const std::string& key, MaterialParam::Type t, size_t array_size);
    std::map<std::string, MaterialParam> _params;
    uint64_t _layout_version = next_layout_version();
};

} // namespace hv
